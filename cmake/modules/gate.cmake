# The provider request gate: per-host spacing and cooldowns, the persisted throttle record,
# gatedGet and ProviderException.
zuno_module(gate
  SOURCES
    src/data/providers/provider_exception.cpp
    src/data/providers/provider_throttle_store.cpp
    src/data/providers/request_gate.cpp
    src/data/providers/gated_get.cpp
  DEPS zuno_base zuno_base_text zuno_storage nlohmann_json::nlohmann_json
  TESTS
    tests/data/providers/request_gate_test.cpp
    tests/data/providers/gated_get_test.cpp
  TEST_DEPS zuno_test_clock zuno_test_support zuno_transport
)
