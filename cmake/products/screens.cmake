# The screen test harness (a real window holding one screen or the whole shell over a model the
# test drives) and the window tests of the screens and the shell's frame.
if(NOT ZUNO_SANITIZE)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
  add_library(zuno_screen_test_support STATIC tests/support/screen_harness.cpp)
  target_include_directories(zuno_screen_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(zuno_screen_test_support PUBLIC zuno_screens zuno_window_test_support)
  target_compile_definitions(zuno_screen_test_support PRIVATE ZUNO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")

  zuno_window_test(zuno_screens_window_tests OWN_MAIN
    SOURCES
      tests/support/window_test_main.cpp
      tests/ui/screens/screen_frame_test.cpp
      tests/support/screen_harness_test.cpp
    LIBS zuno_screen_test_support zuno_model_harness zuno_app_model zuno_test_support zuno_test_clock PkgConfig::EPOXY)
endif()
