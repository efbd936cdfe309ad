# The HTTP transport: single GET exchanges on libcurl's multi interface, driven by the main loop.
zuno_module(transport
  SOURCES
    src/base/io_transport.cpp
  DEPS zuno_base zuno_base_text CURL::libcurl PkgConfig::GLIB
  TESTS
    tests/base/io_transport_test.cpp
  TEST_DEPS zuno_test_support
)
