# Sync's own cryptography (keys from the passphrase, sealed playlists, fingerprints), the sync
# service client with its session and wire records, and device pairing.
zuno_module(sync_client
  SOURCES
    src/data/sync/sync_error.cpp
    src/data/sync/sync_crypto.cpp
    src/data/sync/sync_key_derivation.cpp
    src/data/sync/sync_records.cpp
    src/data/sync/sync_session.cpp
    src/data/sync/sync_transport.cpp
    src/data/sync/sync_service_client.cpp
    src/data/sync/device_pairing.cpp
  DEPS zuno_crypto zuno_json zuno_transport zuno_worker zuno_providers zuno_storage zuno_records zuno_base_text
  TESTS
    tests/data/sync/sync_crypto_test.cpp
    tests/data/sync/sync_records_test.cpp
    tests/data/sync/sync_service_client_replies_test.cpp
    tests/data/sync/device_pairing_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock
)

# Against the real sync service on a throwaway cluster (as the service's own tests), so one
# CTest test for the whole program; not in the sanitizer build, which has no service.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_sync_service_client_tests
    tests/data/sync/sync_service_client_test.cpp
    tests/data/sync/device_pairing_service_test.cpp
  )
  target_include_directories(zuno_sync_service_client_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_sync_service_client_tests PRIVATE zuno_sync_client zuno_server_test_support zuno_test_clock
                        GTest::gtest GTest::gtest_main)
  target_compile_definitions(zuno_sync_service_client_tests PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME zuno_sync_service_client_tests COMMAND zuno_sync_service_client_tests)
  set_tests_properties(zuno_sync_service_client_tests PROPERTIES LABELS server TIMEOUT 300)
  add_dependencies(zuno_sync_service_client_tests zuno-sync-server)
endif()
