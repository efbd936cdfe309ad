# The Xtream player API client: URL rules, the decoder of its JSON answers and the HTTP client
# that fetches them through the request gate.
zuno_module(xtream
  SOURCES
    src/data/providers/url_encoding.cpp
    src/data/providers/xtream_urls.cpp
    src/data/providers/xtream_decoder.cpp
    src/data/providers/http_xtream_client.cpp
  DEPS zuno_json zuno_gate zuno_records zuno_field_rules zuno_base zuno_base_text
  TESTS
    tests/data/providers/url_encoding_test.cpp
    tests/data/providers/xtream_urls_test.cpp
    tests/data/providers/http_xtream_client_test.cpp
    tests/tools/xtream_command_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport
)
