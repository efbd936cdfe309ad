# The Xtream player API client: URL rules, the decoders of its JSON answers and the HTTP client
# that fetches them through the request gate.
zuno_module(xtream
  SOURCES
    src/data/providers/url_encoding.cpp
    src/data/providers/xtream_urls.cpp
  DEPS zuno_json zuno_records zuno_field_rules zuno_base_text
  TESTS
    tests/data/providers/url_encoding_test.cpp
    tests/data/providers/xtream_urls_test.cpp
)
