# The GTK side of switching the interface language (direction and GTK's own texts), a library of
# its own so the window test can call it; libzuno-app links it. Its test runs under Xvfb.
if(NOT ZUNO_SANITIZE)
  add_library(zuno_language STATIC src/ui/language_switch.cpp)
  target_include_directories(zuno_language PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zuno_language PUBLIC zuno_strings PkgConfig::GTKMM)

  zuno_window_test(zuno_language_window_tests
    SOURCES tests/ui/language_switch_test.cpp
    LIBS zuno_language zuno_test_support)
endif()
