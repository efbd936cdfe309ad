# The platform layer's runtime: loop, tasks, timers, cancellation, mutexes, clock, random.
zuno_module(base
  SOURCES
    src/base/event_loop.cpp
    src/base/task_scope.cpp
    src/base/clock.cpp
    src/base/secure_random.cpp
  DEPS PkgConfig::GLIB OpenSSL::Crypto
  TESTS
    tests/base/task_test.cpp
    tests/base/mutex_test.cpp
    tests/base/recent_cache_test.cpp
    tests/base/listener_list_test.cpp
  TEST_DEPS zuno_test_support
)
