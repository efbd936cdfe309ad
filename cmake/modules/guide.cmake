# The programme guide. xmltv: XMLTV times, the streaming gzip sniffer and the XML reader, with no
# network or database (the tool, the fuzz target and the benchmark use it alone). guide: the
# guide client and the guide repository with its due rule and statuses.
zuno_module(xmltv
  SOURCES
    src/data/catalog/xmltv_date.cpp
    src/data/catalog/xmltv_gunzip.cpp
    src/data/catalog/xmltv_parser.cpp
    src/data/catalog/xmltv_body_reader.cpp
  DEPS zuno_providers zuno_records zuno_base_text PkgConfig::EXPAT PkgConfig::ZLIB
  TESTS
    tests/data/catalog/xmltv_date_test.cpp
    tests/data/catalog/xmltv_gunzip_test.cpp
    tests/data/catalog/xmltv_parser_test.cpp
  TEST_DEPS zuno_test_support
)
zuno_module(guide
  SOURCES
    src/data/catalog/xmltv_client.cpp
    src/data/catalog/xmltv_pipeline.cpp
    src/data/catalog/guide_repository.cpp
  DEPS zuno_xmltv zuno_worker zuno_playlists zuno_m3u zuno_gate zuno_storage zuno_providers zuno_records zuno_base_text zuno_base
  TESTS
    tests/data/catalog/xmltv_client_test.cpp
    tests/data/catalog/guide_repository_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport zuno_xtream PkgConfig::SQLITE
)
