# The sync engine and what it owns: the persistent outbox of local changes, the sync state with
# the id maps between devices, and the engine that pushes, pulls and applies through the stores.
zuno_module(sync_engine
  SOURCES
    src/data/sync/sync_outbox.cpp
    src/data/sync/sync_state.cpp
    src/data/sync/sync_engine.cpp
    src/data/sync/sync_engine_push.cpp
    src/data/sync/sync_engine_pull.cpp
  DEPS zuno_sync zuno_sync_client zuno_storage zuno_profiles zuno_playlists zuno_browsing zuno_base_text
       nlohmann_json::nlohmann_json
  TESTS
    tests/data/sync/sync_outbox_test.cpp
    tests/data/sync/sync_state_test.cpp
  TEST_DEPS zuno_test_support
)

# Two devices against the real sync service on a throwaway cluster (as the service's own tests),
# so one CTest test for the whole program; not in the sanitizer build, which has no service.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_sync_engine_service_tests
    tests/data/sync/sync_device.cpp
    tests/data/sync/sync_engine_test.cpp
  )
  target_include_directories(zuno_sync_engine_service_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_sync_engine_service_tests PRIVATE zuno_sync_engine zuno_xtream zuno_m3u zuno_gate
                        zuno_transport zuno_server_test_support zuno_test_clock GTest::gtest GTest::gtest_main)
  target_compile_definitions(zuno_sync_engine_service_tests PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME zuno_sync_engine_service_tests COMMAND zuno_sync_engine_service_tests)
  set_tests_properties(zuno_sync_engine_service_tests PROPERTIES LABELS server TIMEOUT 300)
  add_dependencies(zuno_sync_engine_service_tests zuno-sync-server)
endif()
