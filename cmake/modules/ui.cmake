# The interface foundation: theme, icons and avatars, controls, input modes and back navigation,
# the gamepad watcher and the virtualised grid. A static library of its own so that the app
# library, the gallery, the window tests and the benchmarks all use the same objects. GTK is not
# part of the sanitizer build.
if(NOT ZUNO_SANITIZE)
  pkg_check_modules(RSVG REQUIRED IMPORTED_TARGET librsvg-2.0)
  pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
  pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig pangoft2)
  file(GLOB ui_sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/ui/theme/*.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/controls/*.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/artwork/*.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/desktop/*.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/input/*.cpp
    ${PROJECT_SOURCE_DIR}/src/ui/gamepad/*.cpp)
  zuno_module(ui NOT_CORE NO_SANITIZE
    SOURCES ${ui_sources}
    DEPS PkgConfig::GTKMM PkgConfig::RSVG PkgConfig::QRENCODE PkgConfig::FONTCONFIG
         zuno_transport zuno_strings zuno_base zuno_base_text
  )
  # The program's own font files, found next to the sources in a build tree.
  target_compile_definitions(zuno_ui PRIVATE ZUNO_FONTS_DIR="${PROJECT_SOURCE_DIR}/data/fonts")
endif()
