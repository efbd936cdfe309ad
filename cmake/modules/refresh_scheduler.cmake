# The background refresh of catalogs and guides: a five-minute pass with a per-playlist back-off.
zuno_module(refresh_scheduler
  SOURCES
    src/data/catalog/refresh_scheduler.cpp
  DEPS zuno_guide zuno_playlists zuno_providers zuno_base
  TESTS
    tests/data/catalog/refresh_scheduler_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport zuno_xtream PkgConfig::SQLITE
)
