# Profiles and per-profile settings: the profile rules, the user repository (profiles and watch
# progress), the language and poster size, playback preferences and the active playlist stores.
zuno_module(profiles
  SOURCES
    src/data/records/playback_rules.cpp
    src/data/records/playback_preferences.cpp
    src/data/storage/profile_rules.cpp
    src/data/storage/user_repository.cpp
    src/data/storage/poster_size_rules.cpp
    src/data/storage/profile_settings_store.cpp
    src/data/storage/playback_preferences_store.cpp
    src/data/storage/active_playlist_store.cpp
  DEPS zuno_storage zuno_sync zuno_records zuno_base zuno_base_text nlohmann_json::nlohmann_json
  TESTS
    tests/data/storage/profile_rules_test.cpp
    tests/data/storage/user_repository_test.cpp
    tests/data/storage/profile_stores_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock
)
