# Title normalisation (the comparison keys of provider titles) and catalog search: folding,
# matching and ranking of titles and list columns, and the search repository with its people cache.
zuno_module(search
  SOURCES
    src/data/catalog/titles.cpp
    src/data/catalog/search_text.cpp
    src/data/catalog/search_repository.cpp
  DEPS zuno_records zuno_base zuno_base_text PkgConfig::GLIB
  TESTS
    tests/data/catalog/titles_test.cpp
    tests/data/catalog/search_test.cpp
)
