# Records and identifiers shared by every subsystem: catalog values, database rows, pure rules.
zuno_module(records
  SOURCES
    src/data/records/catalog.cpp
    src/data/records/catalog_row_rules.cpp
    src/data/records/metadata_site.cpp
    src/data/records/user_message.cpp
  DEPS zuno_base zuno_base_text nlohmann_json::nlohmann_json
  TESTS
    tests/data/records/catalog_test.cpp
    tests/data/records/catalog_row_rules_test.cpp
)
