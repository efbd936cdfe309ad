# Wake-ups of the main loop posted from library threads (libmpv's event thread).
zuno_module(loop_wakeup
  SOURCES
    src/base/loop_wakeup.cpp
  DEPS PkgConfig::GLIB
)
