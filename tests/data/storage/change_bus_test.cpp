/*
 * Checks that a ChangeBus gathers the stores named by several notify calls and hands them to its
 * listeners later, from the event loop, as one set. Each test subscribes lambdas that record what
 * they receive, calls notify, then lets runPendingEvents turn the loop for a few milliseconds
 * before comparing the records. Nothing may be expected before that call, because notify itself
 * does not run the listeners. The functions returned by subscribe end a subscription, and several
 * tests call them during a delivery, twice, or after the bus is destroyed.
 */
#include "data/storage/change_bus.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"

namespace zuno {
namespace {

using Stores = std::set<Store>;

Task<void> pause(long long ms) { co_await sleepFor(ms); }

// Lets pending deliveries run.
void runPendingEvents() { runUntilComplete(pause(5)); }

TEST(ChangeBus, NotificationsOfOneTurnArriveOnceAsTheirUnion) {
    ChangeBus bus;
    std::vector<std::string> calls;
    std::vector<Stores> first, second;
    auto stopFirst = bus.subscribe([&](const Stores& stores) {
        calls.push_back("first");
        first.push_back(stores);
    });
    auto stopSecond = bus.subscribe([&](const Stores& stores) {
        calls.push_back("second");
        second.push_back(stores);
    });

    bus.notify({Store::playlists});
    bus.notify({Store::items});
    bus.notify({Store::playlists, Store::meta});
    EXPECT_TRUE(calls.empty()) << "delivered before the turn ended";
    runPendingEvents();

    // Three notify calls name playlists twice, yet one set of three stores is expected, so
    // duplicates collapse and the number of calls is not visible to a listener.
    const std::vector<Stores> expected = {{Store::playlists, Store::items, Store::meta}};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    // Nothing pending: nothing delivered. A later turn gets its own delivery.
    runPendingEvents();
    EXPECT_EQ(first.size(), 1u);
    bus.notify({Store::downloads});
    runPendingEvents();
    EXPECT_EQ(first.back(), Stores{Store::downloads});
    stopFirst();
    stopSecond();
}

// A listener removed during a delivery is not called any more (its owner may be gone); one
// added hears from the next delivery on.
TEST(ChangeBus, ListenersRemovedDuringADeliveryAreSkippedAndAddedOnesHearTheNext) {
    ChangeBus bus;
    std::vector<std::string> calls;
    std::function<void()> stopSecond;
    std::function<void()> stopLate;
    auto stopFirst = bus.subscribe([&](const Stores&) {
        calls.push_back("first");
        // stopSecond is filled in after this lambda is subscribed, which works because it is
        // captured by reference. Clearing it makes this branch run in the first delivery alone.
        // That round records just "first", since "second" is removed before its turn and "late"
        // joined too late; the next round records "first" and "late".
        if (stopSecond) {
            stopSecond();
            stopSecond = nullptr;
            stopLate = bus.subscribe([&](const Stores&) { calls.push_back("late"); });
        }
    });
    stopSecond = bus.subscribe([&](const Stores&) { calls.push_back("second"); });

    bus.notify({Store::progress});
    runPendingEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));

    calls.clear();
    bus.notify({Store::progress});
    runPendingEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "late"}));
    stopFirst();
    stopLate();
}

TEST(ChangeBus, UnsubscribeRemovesExactlyThatListener) {
    ChangeBus bus;
    int calls = 0;
    // The same callable is subscribed twice, so a subscription has to be told apart by its own
    // identity and not by the function. Calling stopOne a second time must not take the other one
    // away.
    auto listener = [&](const Stores&) { ++calls; };
    auto stopOne = bus.subscribe(listener);
    auto stopOther = bus.subscribe(listener);
    stopOne();
    stopOne();
    bus.notify({Store::favorites});
    runPendingEvents();
    EXPECT_EQ(calls, 1);
    stopOther();
    bus.notify({Store::favorites});
    runPendingEvents();
    EXPECT_EQ(calls, 1);
}

TEST(ChangeBus, ANotificationDuringADeliveryIsDeliveredOnALaterTurn) {
    ChangeBus bus;
    std::vector<Stores> seen;
    auto stop = bus.subscribe([&](const Stores& stores) {
        seen.push_back(stores);
        // Notifies on the first delivery alone; without the size check each delivery would cause
        // another one.
        if (seen.size() == 1) bus.notify({Store::guideStatus});
    });
    bus.notify({Store::programmes});
    runPendingEvents();
    runPendingEvents();
    EXPECT_EQ(seen, (std::vector<Stores>{{Store::programmes}, {Store::guideStatus}}));
    stop();
}

TEST(ChangeBus, AFailingListenerDoesNotSilenceTheOthers) {
    ChangeBus bus;
    int calls = 0;
    auto stopFailing = bus.subscribe([](const Stores&) { throw std::runtime_error("listener failed"); });
    auto stopCounting = bus.subscribe([&](const Stores&) { ++calls; });
    bus.notify({Store::categories});
    runPendingEvents();
    EXPECT_EQ(calls, 1);
    stopFailing();
    stopCounting();
}

TEST(ChangeBus, UnsubscribingAfterTheBusIsGoneIsHarmless) {
    std::function<void()> stop;
    {
        ChangeBus bus;
        stop = bus.subscribe([](const Stores&) {});
        // Leaves a delivery pending when the bus goes out of scope, so the later loop run shows
        // that it does not reach into the destroyed bus.
        bus.notify({Store::items});
    }
    stop();
    runPendingEvents();
}

}  // namespace
}  // namespace zuno
