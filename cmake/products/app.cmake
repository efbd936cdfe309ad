# The desktop program: libzuno-app.so (the application code: entry, start-up, screens), the
# zuno-desktop runner that finds it in lib/ next to itself, and libzuno-player.so beside it (the
# video engine and its views, with libmpv), which the application code loads after its first
# frame; plus their window tests. GTK is not part of the sanitizer build.
if(NOT ZUNO_SANITIZE)
  # Nothing of the application code links libmpv: only this library does, so that the dynamic
  # loader resolves libmpv and its codecs when the player is loaded, not before the first frame.
  add_library(zuno-player SHARED src/player/player_library_entry.cpp)
  target_include_directories(zuno-player PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zuno-player PRIVATE zuno_video_view zuno_player_engine)
  set_target_properties(zuno-player PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(zuno-player PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)

  add_library(zuno-app SHARED
    src/app/zuno_app.cpp
    src/app/app_host.cpp
    src/app/app_main.cpp
    src/app/window_options.cpp
  )
  target_include_directories(zuno-app PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zuno-app PUBLIC PkgConfig::GTKMM PRIVATE zuno_screens zuno_ui zuno_core zuno_language zuno_player_loader)
  # Only the entry point is exported; the core's static libraries stay private to the library.
  # It finds libzuno-player.so beside itself, wherever it is installed.
  set_target_properties(zuno-app PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN")
  target_link_options(zuno-app PRIVATE -Wl,--exclude-libs,ALL)
  add_dependencies(zuno-app zuno-player)

  # The GTK application class of the runner, a library of its own so that tests can run it with
  # an entry point of their own.
  add_library(zuno_runner STATIC src/runner/my_application.cpp)
  target_include_directories(zuno_runner PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zuno_runner PUBLIC PkgConfig::GTKMM)

  add_executable(zuno-desktop src/runner/main.cpp)
  target_link_libraries(zuno-desktop PRIVATE zuno_runner zuno-app)
  set_target_properties(zuno-desktop PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "\$ORIGIN/lib")

  # Window tests run under a virtual X server (label "window").
  function(zuno_window_test name)
    cmake_parse_arguments(W "OWN_MAIN" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
    add_executable(${name} ${W_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${W_LIBS} GTest::gtest GTest::gmock)
    if(NOT W_OWN_MAIN)
      target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(W_DEPENDS)
      add_dependencies(${name} ${W_DEPENDS})
    endif()
    target_compile_definitions(${name} PRIVATE
      ZUNO_TESTDATA_DIR="${PROJECT_SOURCE_DIR}/../shared/testdata"
      ZUNO_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures"
      ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS window TIMEOUT 300)
  endfunction()

  zuno_window_test(zuno_runner_window_tests
    SOURCES tests/runner/my_application_test.cpp
    LIBS zuno_runner)
  zuno_window_test(zuno_app_window_tests OWN_MAIN
    SOURCES tests/app/app_window_test.cpp
    LIBS zuno_runner zuno-app)
  zuno_window_test(zuno_desktop_window_tests
    SOURCES tests/app/desktop_process_test.cpp
    LIBS PkgConfig::GLIB
    DEPENDS zuno-desktop)
endif()

# zuno-desktop's cold start to its first real frame (run under a virtual X server).
if(NOT ZUNO_SANITIZE AND TARGET benchmark::benchmark)
  add_executable(zuno_desktop_screen_bench bench/ui/desktop_screen_bench.cpp)
  target_link_libraries(zuno_desktop_screen_bench PRIVATE zuno_runner zuno-app zuno_core benchmark::benchmark)
  target_compile_definitions(zuno_desktop_screen_bench PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(zuno_desktop_screen_bench zuno-tool)
endif()
