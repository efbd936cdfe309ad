# Browsing the local catalog: the browsing repository (titles, history and favourite rows,
# neighbouring episodes, favourites) and the per-profile sort preferences.
zuno_module(browsing
  SOURCES
    src/data/catalog/browsing_repository.cpp
    src/data/catalog/sort_preferences_store.cpp
  DEPS zuno_playlists zuno_catalog zuno_storage zuno_sync zuno_records zuno_base zuno_base_text
  TESTS
    tests/data/catalog/sort_order_rules_test.cpp
    tests/data/catalog/browsing_repository_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock zuno_transport
)
