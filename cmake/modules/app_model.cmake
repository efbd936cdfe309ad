# The application model: the state every screen draws from, its actions and its rule sets.
zuno_module(app_model
  SOURCES
    src/state/app_model.cpp
    src/state/app_model_routes.cpp
    src/state/app_model_browse.cpp
    src/state/app_model_detail.cpp
    src/state/app_model_guide.cpp
    src/state/app_model_playback.cpp
    src/state/app_model_playlists.cpp
    src/state/home_rules.cpp
    src/state/browse_header_rules.cpp
  DEPS zuno_state zuno_profiles
  TESTS
    tests/state/model_harness.cpp
    tests/state/app_model_rules_test.cpp
    tests/state/app_model_test.cpp
  TEST_DEPS zuno_test_support zuno_test_clock
)
