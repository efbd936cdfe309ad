# The downloads and sync screens, their pure rules and their tests (the download controls are
# part of the interface foundation's library). GTK is not part of the sanitizer build.
if(NOT ZUNO_SANITIZE)
  add_library(zuno_offline_sync_screens STATIC
    src/ui/screens/sync_form_rules.cpp
    src/ui/screens/download_actions.cpp
  )
  target_include_directories(zuno_offline_sync_screens PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zuno_offline_sync_screens PUBLIC zuno_ui zuno_core zuno_strings)

  add_executable(zuno_offline_sync_rules_tests
    tests/ui/controls/download_display_test.cpp
    tests/ui/screens/sync_form_rules_test.cpp
  )
  target_include_directories(zuno_offline_sync_rules_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_offline_sync_rules_tests PRIVATE zuno_offline_sync_screens GTest::gtest GTest::gtest_main)
  gtest_discover_tests(zuno_offline_sync_rules_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core TIMEOUT 300)
endif()

if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_offline_sync_window_tests OWN_MAIN
    SOURCES
      tests/ui/ui_test_main.cpp
      tests/ui/controls/download_controls_test.cpp
    LIBS zuno_offline_sync_screens zuno_test_support)
  target_include_directories(zuno_offline_sync_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
endif()
