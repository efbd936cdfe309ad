# M3U playlists (data/providers/m3u): the streaming parser, the catalog builder, the sealed
# snapshot, the link rules and the client.
zuno_module(m3u
  SOURCES
    src/data/providers/m3u/m3u_parser.cpp
    src/data/providers/m3u/m3u_title_rules.cpp
    src/data/providers/m3u/m3u_catalog.cpp
    src/data/providers/m3u/m3u_snapshot.cpp
    src/data/providers/m3u/m3u_urls.cpp
    src/data/providers/m3u/m3u_client.cpp
    src/data/providers/m3u/m3u_file.cpp
    src/data/providers/m3u/m3u_file_reader.cpp
  DEPS zuno_providers zuno_base zuno_base_text zuno_records zuno_json zuno_xtream zuno_catalog zuno_gate
       zuno_storage zuno_crypto zuno_memory zuno_worker
  TESTS
    tests/data/providers/m3u/m3u_parser_test.cpp
    tests/data/providers/m3u/m3u_catalog_test.cpp
    tests/data/providers/m3u/m3u_client_test.cpp
    tests/data/providers/m3u/m3u_file_test.cpp
    tests/data/providers/m3u/m3u_file_reader_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport
)
