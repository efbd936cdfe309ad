/*
 * Runs queued jobs on one thread and brings their completion back to the GLib main context. `post`
 * fills a mutex-guarded queue that `loop` empties on the worker; a finished job calls
 * `deliverToLoop`, whose idle callback marks the shared state delivered and resumes the coroutine
 * waiting on it.
 */
#include "base/worker_thread.h"

#include <glib.h>

namespace zuno {

namespace detail {

namespace {

gboolean resumeWaiter(gpointer data) {
    // Takes over the heap-allocated shared_ptr: the state outlives the resume, and the holder is
    // freed on return.
    std::unique_ptr<std::shared_ptr<HandoffBase>> state(static_cast<std::shared_ptr<HandoffBase>*>(data));
    (*state)->delivered = true;
    if (auto waiter = std::exchange((*state)->waiter, {})) waiter.resume();
    return G_SOURCE_REMOVE;
}

}  // namespace

void deliverToLoop(std::shared_ptr<HandoffBase> state) {
    // g_idle_add is safe from any thread: it wakes the default context, which runs the callback.
    g_idle_add_full(G_PRIORITY_DEFAULT, resumeWaiter, new std::shared_ptr<HandoffBase>(std::move(state)), nullptr);
}

}  // namespace detail

WorkerThread::WorkerThread() : thread_([this] { loop(); }) {}

WorkerThread::~WorkerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void WorkerThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void WorkerThread::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Runs outside the lock, so `post` can queue more jobs meanwhile.
        job();  // catches everything of its own
    }
}

}  // namespace zuno
