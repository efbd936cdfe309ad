# The window side of playback. GTK and libmpv are not part of the sanitizer build.
#   player_style: the style sheet of the playing surfaces.
#   video_view:   the engine's view over its render API (libmpv); libzuno-player.so links it.
#   player_view:  what the application draws around the video (the live preview, the timeline),
#                 on the engine's interface only.
#   player_loader: the application's engine, which loads libzuno-player.so after the first frame.
if(NOT ZUNO_SANITIZE)
  zuno_module(player_style NOT_CORE NO_SANITIZE
    SOURCES src/player/playback_style.cpp
    DEPS zuno_ui PkgConfig::GTKMM
  )
  zuno_module(video_view NOT_CORE NO_SANITIZE
    SOURCES src/player/video_view.cpp src/player/frame_renderer.cpp
    DEPS zuno_player_engine zuno_player_style zuno_loop_wakeup PkgConfig::GTKMM PkgConfig::MPV
  )
  zuno_module(player_view NOT_CORE NO_SANITIZE
    SOURCES
      src/player/live_preview.cpp
      src/player/playback_timeline.cpp
    DEPS zuno_player_screen zuno_player_style zuno_ui PkgConfig::GTKMM
  )
  zuno_module(player_loader NOT_CORE NO_SANITIZE
    SOURCES src/player/library_playback_engine.cpp
    DEPS zuno_loop_wakeup zuno_base PkgConfig::GTKMM ${CMAKE_DL_LIBS}
    TESTS tests/player/library_playback_engine_test.cpp
    TEST_DEPS zuno_test_clips zuno_test_support
    LABELS core player
  )
  # It loads the built libraries.
  add_dependencies(zuno_player_loader_tests zuno-player zuno-probe)
endif()

# The playback screen's logic, tested on the fake engine and the virtual clock.
zuno_module(player_screen NOT_CORE NO_SANITIZE
  SOURCES
    src/player/playback_controller.cpp
    src/player/live_preview_controller.cpp
    src/player/mpris_service.cpp
    src/player/playback_mpris.cpp
  DEPS zuno_playback_rules zuno_strings zuno_base PkgConfig::GLIB
  TESTS
    tests/player/playback_controller_test.cpp
    tests/player/live_preview_controller_test.cpp
    tests/player/playback_mpris_test.cpp
    tests/player/playback_recovery_test.cpp
  TEST_DEPS zuno_fake_playback zuno_player_engine zuno_test_clock zuno_test_clips zuno_test_support
)
