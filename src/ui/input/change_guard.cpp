/*
 * Registers itself unset, then flags whether the text differs from its initial value; restoring
 * that text clears the flag.
 */
#include "ui/input/change_guard.h"

namespace zuno {

ChangeGuard::ChangeGuard(LeaveGuards& guards, std::string initial)
    : guards_(guards), initial_(std::move(initial)) {
    guards_.set(this, false);
}

ChangeGuard::~ChangeGuard() { guards_.remove(this); }

void ChangeGuard::update(const std::string& current) { guards_.set(this, current != initial_); }

}  // namespace zuno
