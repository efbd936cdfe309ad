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
