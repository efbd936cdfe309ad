#pragma once

// ChangeGuard: a leave guard whose flag says whether a watched text differs from the text it
// first had; registered with the model's registry for as long as it lives. update() may run
// each time the screen is drawn: reporting an unchanged flag changes nothing.

#include <string>

#include "state/leave_guard_registry.h"

namespace zuno {

class ChangeGuard {
public:
    // `guards` (the application model) must outlive the guard.
    ChangeGuard(LeaveGuardRegistry& guards, std::string initial);
    ~ChangeGuard();
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;
    void update(const std::string& current);

private:
    LeaveGuardRegistry& guards_;
    unsigned long long id_;
    std::string initial_;
};

}  // namespace zuno
