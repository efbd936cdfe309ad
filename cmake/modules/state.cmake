# Start-up wiring: the build-time configuration and the container of every service.
set(ZUNO_DEFAULT_METADATA_URL "https://metadata.morvane.com/zuno" CACHE STRING
    "Metadata server used when ZUNO_METADATA_URL is empty")
zuno_module(state
  SOURCES
    src/state/app_config.cpp
    src/state/services.cpp
    src/state/background_lock.cpp
  DEPS zuno_storage zuno_base zuno_base_text zuno_providers zuno_gate zuno_transport zuno_xtream zuno_m3u
       zuno_playlists zuno_profiles zuno_browsing zuno_downloads zuno_sync_client zuno_sync_engine
       zuno_guide zuno_refresh_scheduler
       zuno_metadata zuno_search
  TESTS
    tests/state/app_config_test.cpp
    tests/state/services_test.cpp
    tests/state/background_lock_test.cpp
  TEST_DEPS PkgConfig::SQLITE zuno_test_support
)
target_compile_definitions(zuno_state PRIVATE
  ZUNO_METADATA_URL="${ZUNO_METADATA_URL}"
  ZUNO_DEFAULT_METADATA_URL="${ZUNO_DEFAULT_METADATA_URL}"
  ZUNO_SYNC_URL="${ZUNO_SYNC_URL}"
  ZUNO_SYNC_KEY="${ZUNO_SYNC_KEY}")
