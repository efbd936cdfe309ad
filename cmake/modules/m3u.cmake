# M3U playlists: the streaming parser, the catalog builder, the sealed snapshot and the client.
zuno_module(m3u
  SOURCES
    src/data/providers/m3u_parser.cpp
  DEPS zuno_base_text zuno_records
  TESTS
    tests/data/providers/m3u_parser_test.cpp
)
