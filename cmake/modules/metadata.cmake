# The metadata server: its client and answer decoding, the metadata repository with its cache in
# the meta table, the settings of where the server is, the related-title rules and the
# filmography repository that matches credits against the catalog.
zuno_module(metadata
  SOURCES
    src/data/catalog/metadata_answers.cpp
    src/data/catalog/metadata_server_client.cpp
    src/data/catalog/metadata_settings_store.cpp
    src/data/catalog/metadata_repository.cpp
    src/data/catalog/related_title_rules.cpp
    src/data/catalog/filmography_repository.cpp
  DEPS zuno_filmography zuno_search zuno_gate zuno_storage zuno_json zuno_records zuno_base zuno_base_text
  TESTS
    tests/data/catalog/metadata_test.cpp
    tests/data/catalog/filmography_repository_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport
)
