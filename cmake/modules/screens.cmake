# The screens: the contract every screen codes against (the Screen base, its context, the
# choice of screen for the model's state and the registry), the shell's frame and the screens
# themselves. One static library, so the app library and the window tests link the same screens.
if(NOT ZUNO_SANITIZE)
  file(GLOB screen_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/screens/*.cpp)
  zuno_module(screens NOT_CORE NO_SANITIZE
    SOURCES ${screen_sources}
    DEPS zuno_ui zuno_language zuno_app_model zuno_player_screen zuno_player_view
  )
endif()
