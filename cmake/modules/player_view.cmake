# The window side of playback: the video view over the engine's render API. GTK and libmpv are
# not part of the sanitizer build.
if(NOT ZUNO_SANITIZE)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  zuno_module(player_view NOT_CORE NO_SANITIZE
    SOURCES
      src/player/video_view.cpp
      src/player/frame_renderer.cpp
      src/player/live_preview.cpp
      src/player/playback_style.cpp
      src/player/playback_timeline.cpp
    DEPS zuno_player_engine zuno_player_screen zuno_ui zuno_loop_wakeup PkgConfig::GTKMM PkgConfig::EPOXY PkgConfig::MPV
  )
endif()

# The playback screen's logic, tested on the fake engine and the virtual clock.
zuno_module(player_screen NOT_CORE NO_SANITIZE
  SOURCES
    src/player/playback_controller.cpp
    src/player/live_preview_controller.cpp
    src/player/mpris_service.cpp
    src/player/playback_mpris.cpp
  DEPS zuno_player_engine zuno_playback_rules zuno_strings zuno_base PkgConfig::GLIB
  TESTS
    tests/player/playback_controller_test.cpp
    tests/player/live_preview_controller_test.cpp
    tests/player/playback_mpris_test.cpp
    tests/player/playback_recovery_test.cpp
  TEST_DEPS zuno_fake_playback zuno_test_clock zuno_test_clips zuno_test_support
)
