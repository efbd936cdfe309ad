# The offline download queue: records and rules, the repository with its own HTTP client.
zuno_module(downloads
  SOURCES
    src/data/downloads/download.cpp
    src/data/downloads/download_repository.cpp
  DEPS zuno_storage zuno_records zuno_providers zuno_xtream zuno_transport zuno_base PkgConfig::GLIB
  TESTS
    tests/data/downloads/download_test.cpp
    tests/data/downloads/download_repository_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock
)
