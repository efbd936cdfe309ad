# Window tests of the screens and the shell's frame, over the model on real services.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_screens_window_tests OWN_MAIN
    SOURCES
      tests/ui/ui_test_main.cpp
      tests/state/model_harness.cpp
      tests/ui/screens/screen_frame_test.cpp
    LIBS zuno_screens zuno_app_model zuno_test_support zuno_test_clock)
  target_include_directories(zuno_screens_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
endif()
