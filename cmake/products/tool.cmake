# zuno-tool, the command-line companion, its tests (they run the built tool as a user does), and
# the benchmarks (one program per file in bench/).
add_executable(zuno-tool tools/zuno_tool.cpp tools/m3u_command.cpp tools/xtream_command.cpp tools/import_command.cpp
               tools/sync_command.cpp
               tools/xmltv_command.cpp)
target_link_libraries(zuno-tool PRIVATE zuno_core)
# probe lives in libzuno-probe.so with the playback engine, loaded by the tool for that command
# alone: linking libmpv into the tool would make every command pay for loading it and its codecs.
if(TARGET zuno_player_engine)
  add_library(zuno-probe SHARED tools/probe_command.cpp)
  target_link_libraries(zuno-probe PRIVATE zuno_player_engine zuno_core nlohmann_json::nlohmann_json)
  set_target_properties(zuno-probe PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(zuno-probe PRIVATE -Wl,--exclude-libs,ALL)
  target_sources(zuno-tool PRIVATE tools/probe_loader.cpp)
  target_link_libraries(zuno-tool PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(zuno-tool PRIVATE ZUNO_TOOL_PROBE)
  set_target_properties(zuno-tool PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/lib")
  add_dependencies(zuno-tool zuno-probe)
endif()

add_executable(zuno_tool_tests tests/tools/m3u_command_test.cpp tests/tools/xtream_command_test.cpp
               tests/tools/import_command_test.cpp tests/tools/xmltv_command_test.cpp
               tests/tools/tool_loading_test.cpp)
target_include_directories(zuno_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zuno_tool_tests PRIVATE zuno_test_support zuno_transport zuno_storage nlohmann_json::nlohmann_json
                      GTest::gtest GTest::gtest_main)
add_dependencies(zuno_tool_tests zuno-tool)
target_compile_definitions(zuno_tool_tests PRIVATE
  ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
  ZUNO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
  ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
gtest_discover_tests(zuno_tool_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core TIMEOUT 300)

# zuno-tool sync against the real sync service on a throwaway cluster; one CTest test, as the
# service's own tests. Not in the sanitizer build, which has no service.
if(TARGET zuno_server_test_support)
  add_executable(zuno_sync_tool_tests tests/tools/sync_command_test.cpp)
  target_include_directories(zuno_sync_tool_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_sync_tool_tests PRIVATE zuno_core zuno_server_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(zuno_sync_tool_tests PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(zuno_sync_tool_tests zuno-tool zuno-sync-server)
  add_test(NAME zuno_sync_tool_tests COMMAND zuno_sync_tool_tests)
  set_tests_properties(zuno_sync_tool_tests PROPERTIES LABELS server TIMEOUT 300)
endif()

if(TARGET benchmark::benchmark)
  file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(source ${bench_sources})
    get_filename_component(name ${source} NAME_WE)
    add_executable(zuno_${name} ${source})
    target_include_directories(zuno_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(zuno_${name} PRIVATE zuno_core benchmark::benchmark)
    target_compile_definitions(zuno_${name} PRIVATE ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
    # The catalog benchmarks import from the loopback fake provider on the virtual clock; the
    # endless-answer one serves from a loopback server.
    if(name MATCHES "^catalog_import_bench$|^browse_bench$|^xmltv_bench$|^endless_answer_bench$")
      target_link_libraries(zuno_${name} PRIVATE zuno_test_support zuno_test_clock)
    endif()
    # The whole-path benchmark starts the built tool as a user does, and serves links itself.
    if(name STREQUAL "whole_path_bench")
      target_link_libraries(zuno_${name} PRIVATE zuno_test_support)
      target_compile_definitions(zuno_${name} PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
      add_dependencies(zuno_${name} zuno-tool)
    endif()
  endforeach()
endif()
