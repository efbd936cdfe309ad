# The worker thread that runs long synchronous jobs off the main loop and hands results back.
zuno_module(worker
  SOURCES
    src/base/worker_thread.cpp
  DEPS zuno_base PkgConfig::GLIB Threads::Threads
)
