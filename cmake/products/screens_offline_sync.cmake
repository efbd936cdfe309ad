# Tests of the downloads and sync screens and of the download controls: their pure rules (no
# window), the controls on a window, the screens end to end over the model on real services,
# and the sync screen against the real service on a throwaway cluster (label server, as the
# service's own tests). GTK is not part of the sanitizer build.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_offline_sync_rules_tests
    tests/ui/controls/download_display_test.cpp
    tests/ui/screens/sync_form_rules_test.cpp
  )
  target_include_directories(zuno_offline_sync_rules_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_offline_sync_rules_tests PRIVATE zuno_screens GTest::gtest GTest::gtest_main)
  gtest_discover_tests(zuno_offline_sync_rules_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core TIMEOUT 300)

  zuno_window_test(zuno_offline_sync_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/controls/download_controls_test.cpp
      tests/ui/screens/downloads_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_clips zuno_test_support zuno_test_clock)

  zuno_window_test(zuno_sync_screen_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/sync_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_server_test_support zuno_test_support zuno_test_clock
    DEPENDS zuno-sync-server zuno-tool)
endif()

# The queue screen with 500 downloads while one transfers at full loopback speed (run under
# xvfb-run).
if(NOT ZUNO_SANITIZE AND TARGET benchmark::benchmark)
  add_executable(zuno_download_queue_bench bench/ui/download_queue_bench.cpp)
  target_include_directories(zuno_download_queue_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_download_queue_bench PRIVATE zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support
                        zuno_test_clock benchmark::benchmark GTest::gtest)
  target_compile_definitions(zuno_download_queue_bench PRIVATE ZUNO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
endif()
