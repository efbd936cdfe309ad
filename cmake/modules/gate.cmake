# The provider request gate (data/providers/gate): per-host spacing and cooldowns, the persisted
# throttle record and gatedGet.
zuno_module(gate
  SOURCES
    src/data/providers/gate/provider_throttle_store.cpp
    src/data/providers/gate/request_gate.cpp
    src/data/providers/gate/gated_get.cpp
  DEPS zuno_providers zuno_base zuno_base_text zuno_storage nlohmann_json::nlohmann_json
  TESTS
    tests/data/providers/gate/request_gate_test.cpp
    tests/data/providers/gate/gated_get_test.cpp
  TEST_DEPS zuno_test_clock zuno_test_support zuno_transport
)
