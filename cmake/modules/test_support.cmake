# Helpers for the tests of other modules (loopback servers, the fake provider, temporary
# directories, bounded loop waits). Linked through TEST_DEPS only; never part of the product.
if(NOT TARGET PkgConfig::HTTPLIB)
  # Debian ships cpp-httplib as a shared library; its pkg-config flags carry the feature
  # switches (TLS, zlib, brotli) the library was built with, which the header must match.
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
endif()

zuno_module(test_support NOT_CORE
  SOURCES
    tests/support/loopback_server.cpp
    tests/support/fake_provider.cpp
    tests/support/guide_host.cpp
    tests/support/temp_dir.cpp
    tests/support/loop_wait.cpp
    tests/support/tool_run.cpp
    tests/support/fault_proxy.cpp
    tests/support/fake_metadata_server.cpp
  DEPS PkgConfig::HTTPLIB PkgConfig::ZLIB PkgConfig::GLIB nlohmann_json::nlohmann_json Threads::Threads
  TESTS
    tests/support/fake_provider_test.cpp
  TEST_DEPS zuno_transport
)
target_include_directories(zuno_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(zuno_test_support PRIVATE ZUNO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")

# Media clips that ffmpeg makes when a test first asks for them.
zuno_module(test_clips NOT_CORE
  SOURCES tests/support/test_clips.cpp
  DEPS zuno_test_support
)

# The scriptable stand-in for the video engine and its views, for tests of the playing surfaces.
zuno_module(fake_playback NOT_CORE NO_SANITIZE
  SOURCES tests/support/fake_playback.cpp
  DEPS zuno_base PkgConfig::GTKMM
)
if(TARGET zuno_fake_playback)  # not in the sanitizer and fuzz builds
  target_include_directories(zuno_fake_playback PUBLIC ${PROJECT_SOURCE_DIR}/tests)
endif()
