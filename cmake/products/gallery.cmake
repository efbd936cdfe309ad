# zuno-gallery: every control of the interface foundation in every state, in the real theme;
# the window tests of the foundation; the grid and gallery benchmarks.
if(NOT ZUNO_SANITIZE)
  set(gallery_window_sources tools/gallery/gallery_window.cpp tools/gallery/gallery_kit.cpp tools/gallery/gallery_texts.cpp)
  add_executable(zuno-gallery tools/gallery/gallery_main.cpp ${gallery_window_sources})
  target_link_libraries(zuno-gallery PRIVATE zuno_ui zuno_language zuno_core)

  zuno_window_test(zuno_ui_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/theme/theme_test.cpp
      tests/ui/input/input_test.cpp
      tests/ui/controls/controls_test.cpp
      tests/ui/controls/virtual_grid_test.cpp
      tests/ui/gamepad/gamepad_test.cpp
      tests/tools/gallery/gallery_test.cpp
      tests/ui/controls/keyed_list_test.cpp
      tests/ui/controls/rail_test.cpp
      tests/ui/controls/overlays_test.cpp
      tests/ui/controls/messages_test.cpp
      tests/ui/controls/control_states_test.cpp
      tests/ui/artwork/artwork_service_test.cpp
      tests/ui/desktop/web_address_test.cpp
      ${gallery_window_sources}
    LIBS zuno_ui zuno_language zuno_core zuno_test_support zuno_window_test_support
    DEPENDS zuno-gallery)
  target_include_directories(zuno_ui_window_tests PRIVATE ${PROJECT_SOURCE_DIR}/tools/gallery)

  if(TARGET benchmark::benchmark)
    foreach(name grid_bench rail_bench gallery_start_bench)
      add_executable(zuno_${name} bench/ui/${name}.cpp ${gallery_window_sources})
      target_include_directories(zuno_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tools/gallery)
      target_link_libraries(zuno_${name} PRIVATE zuno_ui zuno_core zuno_window_test_support benchmark::benchmark)
      target_compile_definitions(zuno_${name} PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
      add_dependencies(zuno_${name} zuno-gallery)
    endforeach()
  endif()
endif()
