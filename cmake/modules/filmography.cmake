# Matching the metadata server's credits against a playlist's titles: the packed title-key index
# of a library, the matcher and the display order of a filmography.
zuno_module(filmography
  SOURCES
    src/data/catalog/filmography_matching.cpp
  DEPS zuno_search zuno_records zuno_base_text Threads::Threads
  TESTS
    tests/data/catalog/filmography_matching_test.cpp
)
