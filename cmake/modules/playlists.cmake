# The playlist repository: adding, importing, editing and deleting playlists, the catalog
# writer thread, details on demand, playback addresses and the sync exchange.
zuno_module(playlists
  SOURCES
    src/data/providers/catalog_writer.cpp
    src/data/providers/playlist_repository.cpp
    src/data/providers/playlist_import.cpp
  DEPS zuno_worker zuno_m3u zuno_xtream zuno_sync zuno_storage zuno_providers zuno_catalog zuno_gate
       zuno_base zuno_base_text
  TESTS
    tests/data/providers/playlist_repository_test.cpp
    tests/data/providers/catalog_writer_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport PkgConfig::SQLITE
)
