# Memory for the big arrays of an import: kernel-mapped, huge-page backed large blocks.
zuno_module(memory
  SOURCES
    src/base/large_block.cpp
  TESTS
    tests/base/large_block_test.cpp
)
