# The sync service (server/): everything but its entry point, as a library for the service and
# its tests. The SQL files of server/sql are compiled into it. Not part of the sanitizer build,
# which covers the client's core.
if(ZUNO_SANITIZE)
  return()
endif()
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(MICROHTTPD REQUIRED IMPORTED_TARGET libmicrohttpd)
if(NOT TARGET PkgConfig::HTTPLIB)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

file(GLOB server_sql_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/server/sql/*.sql)
set(server_sql_source ${CMAKE_BINARY_DIR}/generated/server_sql.cpp)
add_custom_command(OUTPUT ${server_sql_source}
  COMMAND ${CMAKE_COMMAND} -DSQL_DIR=${PROJECT_SOURCE_DIR}/server/sql -DOUTPUT=${server_sql_source}
          -P ${PROJECT_SOURCE_DIR}/server/embed_sql.cmake
  DEPENDS ${server_sql_files} ${PROJECT_SOURCE_DIR}/server/embed_sql.cmake
  COMMENT "Embedding the sync service's SQL")

zuno_module(server NOT_CORE
  SOURCES
    server/pg_connection.cpp
    server/local_cluster.cpp
    server/migrations.cpp
    server/mailer.cpp
    server/secrets.cpp
    server/sync_service.cpp
    server/sign_in_routes.cpp
    server/http_server.cpp
    server/log_line.cpp
    ${server_sql_source}
  DEPS PkgConfig::LIBPQ PkgConfig::MICROHTTPD CURL::libcurl OpenSSL::Crypto nlohmann_json::nlohmann_json
       Threads::Threads zuno_base zuno_base_text
)
target_include_directories(zuno_server PUBLIC ${PROJECT_SOURCE_DIR}/server)

# The service's tests share one throwaway cluster, which takes seconds to start, so the test
# program runs as one CTest test instead of one process per case.
add_library(zuno_server_test_support STATIC tests/server/sync_server_fixture.cpp)
target_include_directories(zuno_server_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zuno_server_test_support PUBLIC zuno_server zuno_test_support GTest::gtest PkgConfig::HTTPLIB)
target_compile_definitions(zuno_server_test_support PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")

add_executable(zuno_server_tests
  tests/server/sign_in_test.cpp
  tests/server/sync_test.cpp
  tests/server/pairing_test.cpp
  tests/server/service_process_test.cpp
  tests/server/hostile_client_test.cpp
)
target_link_libraries(zuno_server_tests PRIVATE zuno_server_test_support GTest::gtest GTest::gtest_main)
target_compile_definitions(zuno_server_tests PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
add_test(NAME zuno_server_tests COMMAND zuno_server_tests)
set_tests_properties(zuno_server_tests PROPERTIES LABELS server TIMEOUT 300)
