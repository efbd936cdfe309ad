# A virtual clock for tests of everything that waits: the gate, the scheduler, sync, downloads.
zuno_module(test_clock NOT_CORE
  SOURCES tests/support/fake_clock.cpp
  DEPS zuno_base
)
target_include_directories(zuno_test_clock PUBLIC ${PROJECT_SOURCE_DIR}/tests)
