# The layering test: every #include under src/, tools/ and server/ checked against the table in
# tests/layering/allowed_includes.txt. It reads the sources at run time, so it builds on its own.
zuno_module(layering NOT_CORE
  SOURCES tests/layering/include_rules.cpp
  TESTS tests/layering/layering_test.cpp
)
target_include_directories(zuno_layering PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(zuno_layering_tests PRIVATE ZUNO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
