#pragma once

// ChangeGuard: a leave guard whose flag says whether a watched text differs from the text it
// first had; registered for as long as it lives.

#include <string>

#include "ui/input/leave_guards.h"

namespace zuno {

class ChangeGuard {
public:
    ChangeGuard(LeaveGuards& guards, std::string initial);
    ~ChangeGuard();
    ChangeGuard(const ChangeGuard&) = delete;
    ChangeGuard& operator=(const ChangeGuard&) = delete;
    void update(const std::string& current);

private:
    LeaveGuards& guards_;
    std::string initial_;
};

}  // namespace zuno
