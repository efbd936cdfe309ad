/*
 * Compares each reported text with the first one, so typing a change and then undoing it clears
 * the dirty flag again.
 */
#include "ui/input/change_guard.h"

#include <utility>

namespace zuno {

ChangeGuard::ChangeGuard(LeaveGuardRegistry& guards, std::string initial)
    : guards_(guards), id_(guards.registerLeaveGuard()), initial_(std::move(initial)) {}

ChangeGuard::~ChangeGuard() { guards_.unregisterLeaveGuard(id_); }

void ChangeGuard::update(const std::string& current) { guards_.setLeaveGuardDirty(id_, current != initial_); }

}  // namespace zuno
