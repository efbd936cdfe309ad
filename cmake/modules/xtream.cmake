# The Xtream player API client (data/providers/xtream): URL rules, the decoder of its JSON
# answers and the HTTP client that fetches them through the request gate.
zuno_module(xtream
  SOURCES
    src/data/providers/xtream/xtream_urls.cpp
    src/data/providers/xtream/xtream_decoder.cpp
    src/data/providers/xtream/http_xtream_client.cpp
  DEPS zuno_worker zuno_providers zuno_json zuno_gate zuno_records zuno_catalog zuno_base zuno_base_text zuno_memory
  TESTS
    tests/data/providers/xtream/xtream_urls_test.cpp
    tests/data/providers/xtream/http_xtream_client_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport
)
