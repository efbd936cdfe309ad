# The sync engine and what it owns: the persistent outbox of local changes, the id maps between
# devices and the engine that pushes, pulls and applies through the stores.
zuno_module(sync_engine
  SOURCES
    src/data/sync/sync_outbox.cpp
  DEPS zuno_sync zuno_storage nlohmann_json::nlohmann_json
  TESTS
    tests/data/sync/sync_outbox_test.cpp
  TEST_DEPS zuno_test_support
)
