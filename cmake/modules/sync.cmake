# The sync journal interface, the journal that keeps nothing, and the journal key forms.
zuno_module(sync
  SOURCES
    src/data/sync/sync_journal.cpp
  DEPS zuno_records nlohmann_json::nlohmann_json
  TESTS
    tests/data/sync/sync_journal_test.cpp
)
