# The database "zuno.db": connection and statements, schema and migrations, change bus and the
# key-value store.
zuno_module(storage
  SOURCES
    src/data/storage/sqlite_statement.cpp
    src/data/storage/sqlite_connection.cpp
    src/data/storage/schema.cpp
    src/data/storage/change_bus.cpp
    src/data/storage/sqlite_key_value_store.cpp
    src/data/storage/app_database.cpp
  DEPS zuno_records PkgConfig::SQLITE
  TESTS
    tests/data/storage/schema_test.cpp
    tests/data/storage/app_database_test.cpp
    tests/data/storage/change_bus_test.cpp
    tests/data/storage/sqlite_key_value_store_test.cpp
)
