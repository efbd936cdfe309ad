# The database "zuno.db": connection and statements, schema and migrations, change bus and the
# key-value store, and the pool of readers that share a large read.
zuno_module(storage
  SOURCES
    src/data/storage/sqlite_statement.cpp
    src/data/storage/sqlite_connection.cpp
    src/data/storage/schema.cpp
    src/data/storage/change_bus.cpp
    src/data/storage/sqlite_key_value_store.cpp
    src/data/storage/app_database.cpp
    src/data/storage/reader_pool.cpp
  DEPS zuno_records zuno_worker PkgConfig::SQLITE
  TESTS
    tests/data/storage/schema_test.cpp
    tests/data/storage/app_database_test.cpp
    tests/data/storage/change_bus_test.cpp
    tests/data/storage/sqlite_key_value_store_test.cpp
    tests/data/storage/reader_pool_test.cpp
)
