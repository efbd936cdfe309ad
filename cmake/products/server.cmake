# zuno-sync-server, the sync service, and its benchmark.
if(NOT TARGET zuno_server)
  return()
endif()
add_executable(zuno-sync-server server/main.cpp)
target_link_libraries(zuno-sync-server PRIVATE zuno_server)
add_dependencies(zuno_server_tests zuno-sync-server)

if(TARGET benchmark::benchmark)
  add_executable(zuno_sync_server_benchmark bench/sync_server_benchmark.cpp)
  target_include_directories(zuno_sync_server_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(zuno_sync_server_benchmark PRIVATE zuno_server_test_support benchmark::benchmark)
  add_dependencies(zuno_sync_server_benchmark zuno-sync-server)
endif()
