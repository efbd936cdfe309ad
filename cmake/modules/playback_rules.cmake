# The pure rules of playback shared by both playing surfaces, and the track language names.
zuno_module(playback_rules
  SOURCES
    src/player/track_language.cpp
    src/player/track_language_names.cpp
  DEPS zuno_profiles zuno_base_text zuno_strings
  TESTS
    tests/player/playback_rules_test.cpp
    tests/player/track_language_test.cpp
)
