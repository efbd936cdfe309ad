# The rules that turn loose provider fields into typed catalog columns at import: the sort keys
# of SortRules (added, rating, year) and the list and TMDB id columns.
zuno_module(catalog
  SOURCES
    src/data/catalog/sort_rules.cpp
    src/data/catalog/import_field_rules.cpp
  DEPS zuno_base_text
  TESTS
    tests/data/catalog/import_field_rules_test.cpp
)
