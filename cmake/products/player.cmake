# The window tests of playback: the video view with the real engine under the virtual X server.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_player_window_tests OWN_MAIN
    SOURCES tests/player/video_view_test.cpp
    LIBS zuno_player_view zuno_test_clips zuno_test_support)
endif()
