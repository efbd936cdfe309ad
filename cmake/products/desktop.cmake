# ZUNO on the desktop: the application icon in every size the icon theme expects (drawn at build
# time from its one SVG), the desktop entry, the AppStream metadata, and where `cmake --install`
# puts the program. The layout a Debian user expects, under the install prefix:
#
#   lib/zuno/zuno-desktop             the runner, with its libraries in lib/zuno/lib/ ($ORIGIN/lib)
#   bin/zuno-desktop                  a relative link to it, so the program is on the PATH
#   share/zuno/fonts/                 the program's own fonts and their licences
#   share/applications/, share/metainfo/, share/icons/hicolor/
if(NOT ZUNO_SANITIZE)
  include(GNUInstallDirs)
  set(zuno_app_id com.morvane.apps.zuno)
  set(zuno_desktop_data ${PROJECT_SOURCE_DIR}/data/desktop)
  set(zuno_private_dir lib/zuno)
  set(zuno_fonts_dir ${CMAKE_INSTALL_DATADIR}/zuno/fonts)

  pkg_check_modules(ICON_RENDER REQUIRED IMPORTED_TARGET librsvg-2.0 cairo)
  add_executable(zuno-icon-render tools/desktop/icon_render.cpp)
  target_link_libraries(zuno-icon-render PRIVATE PkgConfig::ICON_RENDER)

  set(zuno_icon_sizes 16 22 24 32 48 64 128 256 512)
  set(zuno_icon_root ${CMAKE_BINARY_DIR}/share/icons/hicolor)
  set(zuno_icon_outputs ${zuno_icon_root}/scalable/apps/${zuno_app_id}.svg)
  foreach(size ${zuno_icon_sizes})
    list(APPEND zuno_icon_outputs ${zuno_icon_root}/${size}x${size}/apps/${zuno_app_id}.png)
  endforeach()
  add_custom_command(
    OUTPUT ${zuno_icon_outputs}
    COMMAND zuno-icon-render ${zuno_desktop_data}/${zuno_app_id}.svg ${zuno_icon_root} ${zuno_icon_sizes}
    COMMAND ${CMAKE_COMMAND} -E copy ${zuno_desktop_data}/${zuno_app_id}.svg ${zuno_icon_root}/scalable/apps/
    DEPENDS zuno-icon-render ${zuno_desktop_data}/${zuno_app_id}.svg
    COMMENT "Drawing the application icon")
  add_custom_target(zuno_icons ALL DEPENDS ${zuno_icon_outputs})

  # The runner names its icon; a program run from the build tree finds it in the build tree.
  target_compile_definitions(zuno_runner PRIVATE ZUNO_BUILD_ICONS_DIR="${CMAKE_BINARY_DIR}/share/icons"
                             ZUNO_BUILD_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  add_dependencies(zuno-desktop zuno_icons)

  # The installed program finds its fonts from where it runs, whatever the working directory.
  file(RELATIVE_PATH zuno_fonts_from_program ${CMAKE_INSTALL_PREFIX}/${zuno_private_dir}
       ${CMAKE_INSTALL_PREFIX}/${zuno_fonts_dir})
  target_compile_definitions(zuno_ui PRIVATE ZUNO_INSTALLED_FONTS_FROM_PROGRAM="${zuno_fonts_from_program}")

  install(TARGETS zuno-desktop RUNTIME DESTINATION ${zuno_private_dir})
  install(TARGETS zuno-app zuno-player LIBRARY DESTINATION ${zuno_private_dir}/lib)
  file(RELATIVE_PATH zuno_program_from_bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${zuno_private_dir}/zuno-desktop)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
  file(CREATE_LINK ${zuno_program_from_bin} ${CMAKE_BINARY_DIR}/install-links/zuno-desktop SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/install-links/zuno-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/fonts/ DESTINATION ${zuno_fonts_dir})
  install(FILES ${zuno_desktop_data}/${zuno_app_id}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${zuno_desktop_data}/${zuno_app_id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/share/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

  # The desktop process tests install the program into a prefix of their own and run it there.
  target_compile_definitions(zuno_desktop_window_tests PRIVATE
    ZUNO_BUILD_DIR="${CMAKE_BINARY_DIR}" ZUNO_APP_ID="${zuno_app_id}")
  add_dependencies(zuno_desktop_window_tests zuno_icons zuno-app)
endif()
