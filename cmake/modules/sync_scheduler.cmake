# The background refresh of catalogs and guides: a five-minute pass with a per-playlist back-off.
zuno_module(sync_scheduler
  SOURCES
    src/data/sync/sync_scheduler.cpp
  DEPS zuno_guide zuno_playlists zuno_providers zuno_base
  TESTS
    tests/data/sync/sync_scheduler_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport zuno_xtream PkgConfig::SQLITE
)
