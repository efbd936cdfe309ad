# The playback engine and its sessions over libmpv (headless or for a video view). Not in the
# sanitizer build, which has no libmpv, and not part of the GTK-free core list: libzuno-player.so
# and libzuno-probe.so link it, and the tests of the engine; the application code never does.
zuno_module(player_engine NO_SANITIZE NOT_CORE
  SOURCES
    src/player/mpv_engine.cpp
    src/player/mpv_session.cpp
  DEPS zuno_playback_rules zuno_loop_wakeup zuno_base PkgConfig::MPV
  TESTS
    tests/player/playback_session_test.cpp
    tests/player/probe_command_test.cpp
  TEST_DEPS zuno_test_clips zuno_test_support
  LABELS core player
)
