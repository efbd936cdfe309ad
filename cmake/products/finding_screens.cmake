# Window tests of the screens that find something to watch (search, person), in the shell over
# the model on real services.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_finding_screens_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/search_screen_test.cpp
      tests/ui/screens/person_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support zuno_test_clock)
endif()

# The search screen's frame after a keystroke on 200 000 titles (run under xvfb-run).
if(NOT ZUNO_SANITIZE AND TARGET benchmark::benchmark)
  add_executable(zuno_search_screen_bench bench/ui/search_screen_bench.cpp)
  target_include_directories(zuno_search_screen_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(zuno_search_screen_bench PRIVATE ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  target_link_libraries(zuno_search_screen_bench PRIVATE zuno_screen_test_support zuno_model_harness zuno_app_model
    zuno_test_support zuno_test_clock GTest::gtest benchmark::benchmark)
endif()
