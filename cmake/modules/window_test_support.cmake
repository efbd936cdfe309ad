# Helpers for window tests under the virtual display: driving a real window with keys and
# clicks, reading what it shows (texts, focus, accessible names and roles, its picture), and
# the entry point those tests share (tests/support/window_test_main.cpp, listed by each test
# program). Linked by tests only.
if(NOT ZUNO_SANITIZE)
  zuno_module(window_test_support NOT_CORE NO_SANITIZE
    SOURCES
      tests/support/window_input.cpp
      tests/support/window_queries.cpp
    DEPS PkgConfig::GTKMM zuno_ui
  )
  target_include_directories(zuno_window_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
endif()
