# The pure rules of the first screens (which screen the shell shows, the import rows, paste
# detection on the playlist form, the profile editor's avatar codes, the start-up thresholds) and
# the reading of a chosen M3U file. GTK-free, so they are tested with the core.
zuno_module(screen_rules NOT_CORE
  SOURCES
    src/ui/screens/shell_rules.cpp
    src/ui/screens/startup_rules.cpp
    src/ui/screens/playlist_import_rules.cpp
    src/ui/screens/playlist_form_rules.cpp
    src/ui/screens/profile_editor_rules.cpp
    src/ui/screens/m3u_file_reader.cpp
  DEPS zuno_app_model zuno_strings zuno_m3u zuno_profiles zuno_worker zuno_base_text zuno_base
  TESTS
    tests/ui/screens/screen_rules_test.cpp
    tests/ui/screens/m3u_file_reader_test.cpp
  TEST_DEPS zuno_test_support
)
