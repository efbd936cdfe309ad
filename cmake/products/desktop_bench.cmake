# The desktop program's cold start to its first frame, measured as built (the player library
# loaded after the first frame) and with the player's libraries loaded before it (the same runner
# and application code, linked against libzuno-player.so so that the dynamic loader resolves
# libmpv and its libraries before main()). The first frame is seen by a GTK module that the
# benchmark loads into both through GTK_MODULES. Run it under xvfb-run.
if(ZUNO_SANITIZE OR NOT TARGET benchmark::benchmark)
  return()
endif()

add_library(zuno_first_frame_module MODULE bench/desktop/first_frame_module.cpp)
target_link_libraries(zuno_first_frame_module PRIVATE PkgConfig::GTKMM)
target_include_directories(zuno_first_frame_module PRIVATE ${PROJECT_SOURCE_DIR}/tests)

add_executable(zuno-desktop-player-first src/runner/main.cpp)
# Nothing in the program refers to the library: it is kept as needed all the same.
target_link_options(zuno-desktop-player-first PRIVATE -Wl,--no-as-needed)
target_link_libraries(zuno-desktop-player-first PRIVATE zuno_runner zuno-app zuno-player)
set_target_properties(zuno-desktop-player-first PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/lib")

add_executable(zuno_desktop_start_bench bench/desktop/desktop_start_bench.cpp)
target_include_directories(zuno_desktop_start_bench PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(zuno_desktop_start_bench PRIVATE zuno_test_support benchmark::benchmark)
target_compile_definitions(zuno_desktop_start_bench PRIVATE
  ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
  ZUNO_FIRST_FRAME_MODULE="$<TARGET_FILE:zuno_first_frame_module>")
add_dependencies(zuno_desktop_start_bench zuno-desktop zuno-desktop-player-first zuno_first_frame_module)
