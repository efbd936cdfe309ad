# The detail screen: its pure rules (no window) and its window tests in the shell over the
# model on real services, a loopback provider and a loopback metadata server.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_detail_rules_tests tests/ui/screens/detail_rules_test.cpp)
  target_link_libraries(zuno_detail_rules_tests PRIVATE zuno_screens GTest::gtest GTest::gtest_main)
  gtest_discover_tests(zuno_detail_rules_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core TIMEOUT 120)

  zuno_window_test(zuno_detail_screen_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/detail_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support zuno_test_clock)
endif()

# The first frame of a series page with 500 episodes (run under xvfb-run).
if(NOT ZUNO_SANITIZE AND TARGET benchmark::benchmark)
  add_executable(zuno_detail_bench bench/ui/detail_bench.cpp)
  target_include_directories(zuno_detail_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_detail_bench PRIVATE zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support
                        zuno_test_clock GTest::gtest benchmark::benchmark)
endif()
