#pragma once

// SyncKeyDerivation: derives sync keys on a worker thread of its own, so the main loop never
// waits on PBKDF2, and hands the result back to the main loop. One derivation runs at a time;
// later ones queue. Destroying it finishes the queued derivations first. Main loop only.

#include <string>

#include "base/task.h"
#include "base/worker_thread.h"
#include "data/sync/sync_crypto.h"

namespace zuno {

class SyncKeyDerivation {
public:
    SyncKeyDerivation() = default;
    SyncKeyDerivation(const SyncKeyDerivation&) = delete;
    SyncKeyDerivation& operator=(const SyncKeyDerivation&) = delete;

    // computeSyncKeys on the worker, with its failures. An unsupported iteration count fails
    // at once, without reaching the worker.
    Task<SyncKeys> derive(std::string passphrase, std::string salt, long long iterations);

private:
    WorkerThread worker_;
};

}  // namespace zuno
