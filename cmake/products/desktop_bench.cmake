# The desktop program's cold start to its first frame, measured with the player's libraries
# loaded before the first frame (zuno-desktop as built) and without them (the same application
# code and runner on a stand-in engine that loads nothing). The first frame is seen by a GTK
# module that the benchmark loads into both through GTK_MODULES. Run it under xvfb-run.
if(ZUNO_SANITIZE OR NOT TARGET benchmark::benchmark)
  return()
endif()

add_library(zuno_first_frame_module MODULE bench/desktop/first_frame_module.cpp)
target_link_libraries(zuno_first_frame_module PRIVATE PkgConfig::GTKMM)

get_target_property(app_sources zuno-app SOURCES)
get_target_property(app_libraries zuno-app LINK_LIBRARIES)
list(REMOVE_ITEM app_libraries zuno_player_engine)
add_library(zuno-app-without-player SHARED ${app_sources} bench/desktop/stand_in_playback_engine.cpp)
target_include_directories(zuno-app-without-player PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(zuno-app-without-player PRIVATE ${app_libraries} zuno_playback_rules)
set_target_properties(zuno-app-without-player PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(zuno-app-without-player PRIVATE -Wl,--exclude-libs,ALL)

add_executable(zuno-desktop-without-player src/runner/main.cpp)
target_link_libraries(zuno-desktop-without-player PRIVATE zuno_runner zuno-app-without-player)
set_target_properties(zuno-desktop-without-player PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/lib")

add_executable(zuno_desktop_start_bench bench/desktop/desktop_start_bench.cpp)
target_include_directories(zuno_desktop_start_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zuno_desktop_start_bench PRIVATE zuno_test_support benchmark::benchmark)
target_compile_definitions(zuno_desktop_start_bench PRIVATE
  ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
  ZUNO_FIRST_FRAME_MODULE="$<TARGET_FILE:zuno_first_frame_module>")
add_dependencies(zuno_desktop_start_bench zuno-desktop zuno-desktop-without-player zuno_first_frame_module)
