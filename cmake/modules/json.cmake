# The JSON module: simdjson readers kept per client, the tolerant field readers, and
# nlohmann::json for writing small documents.
zuno_module(json
  SOURCES
    src/base/json.cpp
  DEPS simdjson::simdjson nlohmann_json::nlohmann_json zuno_base_text
  TESTS
    tests/base/json_test.cpp
)
