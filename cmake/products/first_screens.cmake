# The first screens a user meets (shell, start-up, disclaimer, about, profiles, playlists, home,
# settings): the terms-of-use address they name, the tests of their rules and of reading a chosen
# M3U file (no display needed), and their window tests.
if(NOT ZUNO_SANITIZE)
  target_compile_definitions(zuno_screens PRIVATE ZUNO_TERMS_URL="${ZUNO_TERMS_URL}")
  target_link_libraries(zuno_screens PUBLIC zuno_worker zuno_m3u zuno_profiles zuno_base_text)

  add_executable(zuno_first_screens_tests
    tests/ui/screens/screen_rules_test.cpp)
  target_include_directories(zuno_first_screens_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_first_screens_tests PRIVATE zuno_screens zuno_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(zuno_first_screens_tests PRIVATE
    ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
  gtest_discover_tests(zuno_first_screens_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS core TIMEOUT 300)
endif()

# Window tests of the first screens in the shell's frame over the model on real services.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_first_screens_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/first_screens_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support zuno_test_clock)
  target_compile_definitions(zuno_first_screens_window_tests PRIVATE ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata")
endif()

# Cold start to the first frame of the first screen (run under xvfb-run).
if(NOT ZUNO_SANITIZE AND TARGET benchmark::benchmark)
  add_executable(zuno_first_screen_bench bench/ui/first_screen_bench.cpp)
  target_include_directories(zuno_first_screen_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(zuno_first_screen_bench PRIVATE zuno_screens zuno_language zuno_player_loader zuno_core
                        benchmark::benchmark)
  target_compile_definitions(zuno_first_screen_bench PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(zuno_first_screen_bench zuno-player)
endif()
