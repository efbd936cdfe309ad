#pragma once

// LeaveGuardRegistry: where a screen with unsaved input registers its leave guard and reports
// whether the guard holds unsaved changes. The application model is the one registry; the
// window layer's guards see only this face of it. Main loop only.

namespace zuno {

class LeaveGuardRegistry {
public:
    // A new guard, without unsaved changes; its id is never reused.
    virtual unsigned long long registerLeaveGuard() = 0;
    // Reporting the flag the guard already has changes nothing (a guard may report each time
    // its screen is drawn). Unknown ids are ignored.
    virtual void setLeaveGuardDirty(unsigned long long guard, bool dirty) = 0;
    virtual void unregisterLeaveGuard(unsigned long long guard) = 0;

protected:
    ~LeaveGuardRegistry() = default;
};

}  // namespace zuno
