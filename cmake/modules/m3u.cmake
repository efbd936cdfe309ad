# M3U playlists: the streaming parser, the catalog builder, the sealed snapshot and the client.
zuno_module(m3u
  SOURCES
    src/data/providers/m3u_parser.cpp
    src/data/providers/m3u_catalog.cpp
    src/data/providers/m3u_snapshot.cpp
  DEPS zuno_base_text zuno_records zuno_json zuno_xtream zuno_field_rules OpenSSL::Crypto
  TESTS
    tests/data/providers/m3u_parser_test.cpp
    tests/data/providers/m3u_catalog_test.cpp
)
