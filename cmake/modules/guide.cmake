# The programme guide: XMLTV times, the streaming gzip sniffer and XML reader, the guide client
# and the guide repository with its due rule and statuses.
zuno_module(guide
  SOURCES
    src/data/catalog/xmltv_date.cpp
    src/data/catalog/xmltv_gunzip.cpp
    src/data/catalog/xmltv_parser.cpp
  DEPS zuno_base_text zuno_records zuno_providers PkgConfig::EXPAT PkgConfig::ZLIB
  TESTS
    tests/data/catalog/xmltv_date_test.cpp
    tests/data/catalog/xmltv_gunzip_test.cpp
    tests/data/catalog/xmltv_parser_test.cpp
  TEST_DEPS zuno_test_support
)
