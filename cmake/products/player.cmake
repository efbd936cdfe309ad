# The window tests of playback: the video view with the real engine under the virtual X server.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_player_window_tests OWN_MAIN
    SOURCES tests/player/video_view_test.cpp
    LIBS zuno_player_view zuno_test_clips zuno_test_support)
endif()

# The playback screen in the shell's frame over the real model and the real engine.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_player_screen_window_tests OWN_MAIN
    SOURCES
      tests/ui/ui_test_main.cpp
      tests/state/model_harness.cpp
      tests/player/player_screen_test.cpp
    LIBS zuno_screens zuno_app_model zuno_test_clips zuno_test_support zuno_test_clock)
  target_include_directories(zuno_player_screen_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/ui)
endif()
