/*
 * Pins down what happens when a listener changes the list, or destroys it, while `notify` is
 * running, with `heard` and `calls` recording who was reached.
 */
#include "base/listener_list.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

TEST(ListenerList, ANotificationSkipsListenersRemovedDuringItAndNewOnesHearTheNext) {
    ListenerList<int> list;
    std::vector<std::string> heard;
    std::function<void()> removeSecond;
    std::function<void()> removeLate;
    auto removeFirst = list.add([&](int value) {
        heard.push_back("first " + std::to_string(value));
        if (removeSecond) {
            // std::exchange empties `removeSecond` before the call, so the removal happens in the
            // first round only and the late listener is added once.
            std::exchange(removeSecond, nullptr)();
            removeLate = list.add([&](int late) { heard.push_back("late " + std::to_string(late)); });
        }
    });
    removeSecond = list.add([&](int value) { heard.push_back("second " + std::to_string(value)); });

    list.notify(1);
    list.notify(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "first 2", "late 2"}));
    removeFirst();
    removeFirst();  // twice: harmless
    removeLate();
    EXPECT_TRUE(list.empty());
}

TEST(ListenerList, AListenerMayDestroyTheListsOwnerAndRemovingAfterwardsIsHarmless) {
    auto list = std::make_unique<ListenerList<>>();
    int calls = 0;
    auto removeOwnerKiller = list->add([&] {
        ++calls;
        // Destroys the list while its own `notify` is still running; the remove functions called
        // later must cope with a list that is gone.
        list.reset();
    });
    auto removeOther = list->add([&] { ++calls; });
    list->notify();
    EXPECT_EQ(calls, 2) << "the run holds on to the listeners it started with";
    removeOwnerKiller();
    removeOther();
}

}  // namespace
}  // namespace zuno
