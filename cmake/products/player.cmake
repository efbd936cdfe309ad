# The window tests of playback: the video view with the real engine under the virtual X server.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_player_window_tests OWN_MAIN
    SOURCES tests/player/video_view_test.cpp
    LIBS zuno_player_view zuno_video_view zuno_fake_playback zuno_window_test_support zuno_test_clips zuno_test_support)
endif()

# The playback screen in the shell's frame over the real model and the real engine.
if(NOT ZUNO_SANITIZE)
  zuno_window_test(zuno_player_screen_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/player/player_screen_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_fake_playback zuno_player_loader
         zuno_test_clips zuno_test_support zuno_test_clock
    DEPENDS zuno-player)
endif()

# The playback figures (channel switch, preview to full, saved position, 720p drops and loop
# stalls) on the real engine in a window; run under xvfb-run. A plain program, not a test.
if(NOT ZUNO_SANITIZE)
  add_executable(zuno_playback_benchmarks bench/playback_benchmarks.cpp)
  target_include_directories(zuno_playback_benchmarks PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_playback_benchmarks PRIVATE zuno_player_view zuno_video_view zuno_test_clips zuno_test_support)
endif()
