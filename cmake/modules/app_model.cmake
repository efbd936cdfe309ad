# The application model: the state every screen draws from, its actions and its rule sets.
zuno_module(app_model
  SOURCES
    src/state/model_core.cpp
    src/state/app_model.cpp
    src/state/app_model_routes.cpp
    src/state/app_model_browse.cpp
    src/state/app_model_detail.cpp
    src/state/app_model_playback.cpp
    src/state/app_model_playlists.cpp
    src/state/app_model_sync.cpp
    src/state/features/sync_feature.cpp
    src/state/features/detail_feature.cpp
    src/state/features/browse_feature.cpp
    src/state/features/search_feature.cpp
    src/state/features/home_feature.cpp
    src/state/features/navigation_feature.cpp
    src/state/features/profiles_feature.cpp
    src/state/features/playlists_feature.cpp
    src/state/features/playback_feature.cpp
    src/state/features/downloads_feature.cpp
    src/state/app_model_search.cpp
    src/state/home_rules.cpp
    src/state/browse_header_rules.cpp
  DEPS zuno_state zuno_profiles zuno_sync_engine zuno_sync_client zuno_guide zuno_refresh_scheduler zuno_metadata zuno_search
  TESTS
    tests/state/model_core_test.cpp
    tests/state/app_model_rules_test.cpp
    tests/state/app_model_test.cpp
    tests/state/app_model_metadata_test.cpp
    tests/state/app_model_leave_test.cpp
    tests/state/app_model_actions_test.cpp
  TEST_DEPS zuno_model_harness zuno_test_support zuno_test_clock
)

# The model on real services for tests that drive it as a screen would (the model's own tests
# and the screens'). Never part of the product.
zuno_module(model_harness NOT_CORE
  SOURCES tests/support/model_harness.cpp
  DEPS zuno_app_model zuno_test_support zuno_test_clock GTest::gtest
)
target_include_directories(zuno_model_harness PUBLIC ${PROJECT_SOURCE_DIR}/tests)

# The sync screen's actions against the real sync service on a throwaway cluster (as the
# service's own tests), so one CTest test for the whole program; not in the sanitizer build.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_app_model_service_tests
    tests/state/app_model_sync_test.cpp
  )
  target_include_directories(zuno_app_model_service_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_app_model_service_tests PRIVATE zuno_app_model zuno_model_harness zuno_server_test_support
                        zuno_test_support zuno_test_clock GTest::gtest GTest::gtest_main)
  target_compile_definitions(zuno_app_model_service_tests PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_test(NAME zuno_app_model_service_tests COMMAND zuno_app_model_service_tests)
  set_tests_properties(zuno_app_model_service_tests PROPERTIES LABELS server TIMEOUT 300)
  add_dependencies(zuno_app_model_service_tests zuno-sync-server)
  if(TARGET benchmark::benchmark)
    # From Sync now on one device to the change on a second device's home, through the service.
    add_executable(zuno_sync_round_trip_benchmark bench/sync_round_trip_benchmark.cpp)
    target_include_directories(zuno_sync_round_trip_benchmark PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
    target_link_libraries(zuno_sync_round_trip_benchmark PRIVATE zuno_app_model zuno_model_harness zuno_server_test_support
                          zuno_test_support zuno_test_clock benchmark::benchmark)
    target_compile_definitions(zuno_sync_round_trip_benchmark PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    add_dependencies(zuno_sync_round_trip_benchmark zuno-sync-server)
  endif()
endif()
