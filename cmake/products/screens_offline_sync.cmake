# Tests of the downloads and sync screens and of the download controls: their pure rules (no
# window) and the window tests over the model on real services. GTK is not part of the
# sanitizer build.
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
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support zuno_test_clock)
  target_include_directories(zuno_offline_sync_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
endif()

if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_offline_sync_screen_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/screen_probe.cpp
      tests/ui/screens/downloads_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_clips zuno_test_support zuno_test_clock)
  target_include_directories(zuno_offline_sync_screen_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
endif()

# The sync screen against the real service on a throwaway cluster (label server, as the
# service's own tests), under the virtual display.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_sync_screen_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/screen_probe.cpp
      tests/ui/screens/sync_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_server_test_support zuno_test_support zuno_test_clock
    DEPENDS zuno-sync-server zuno-tool)
  target_include_directories(zuno_sync_screen_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
endif()
