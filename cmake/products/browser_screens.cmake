# The provider browser: its layout and channel rules on their own (no window), and its window
# tests in the shell over the model on real services. GTK is not part of the sanitizer build.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_browser_rules_tests tests/ui/screens/browser_rules_test.cpp)
  target_link_libraries(zuno_browser_rules_tests PRIVATE zuno_screens GTest::gtest GTest::gtest_main)
  gtest_discover_tests(zuno_browser_rules_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core TIMEOUT 300)

  zuno_window_test(zuno_browser_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/browser_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_player_loader zuno_test_clips zuno_test_support
         zuno_test_clock
    DEPENDS zuno-player)
endif()

# The browser's frame times on large catalogs (run under xvfb-run).
if(NOT ZUNO_SANITIZE AND TARGET benchmark::benchmark)
  add_executable(zuno_browser_bench bench/ui/browser_bench.cpp)
  target_include_directories(zuno_browser_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_browser_bench PRIVATE zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support
    zuno_test_clock GTest::gtest benchmark::benchmark)
endif()
