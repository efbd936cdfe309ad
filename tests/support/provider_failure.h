#pragma once

// Runs a provider task that is expected to fail and hands back its ProviderException.

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/task.h"
#include "data/providers/provider_exception.h"

namespace zuno::test {

// The ProviderException the task ends with; fails the test if it ends otherwise.
template <typename T>
ProviderException providerFailureOf(Task<T> task) {
    try {
        runUntilComplete(std::move(task));
    } catch (const ProviderException& error) {
        return error;
    }
    ADD_FAILURE() << "no ProviderException";
    return ProviderException("none");
}

}  // namespace zuno::test
