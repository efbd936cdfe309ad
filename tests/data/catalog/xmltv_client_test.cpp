/*
 * Downloads guides from local test hosts through the real request gate and transport, and checks
 * the programmes or the error message that come back. A test first sets up what a host serves,
 * then creates the client's task and runs it to its end. downloadFrom takes a complete guide URL,
 * while download builds an account's guide address from a server URL and credentials. The two
 * differ on redirects: the first may move to another host, the second must not.
 */
#include "data/catalog/xmltv_client.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/event_loop.h"
#include "base/io_transport.h"
#include "data/providers/gate/provider_throttle_store.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "support/fake_clock.h"
#include "support/guide_host.h"
#include "support/provider_failure.h"

namespace zuno {
namespace {

using test::Fault;
using test::GuideHost;
using test::providerFailureOf;

constexpr long long now = 1704067200000;  // 2024-01-01T00:00:00Z
const std::string guide =
    "<tv><programme start=\"20240101000000\" stop=\"20240101010000\" channel=\"a\"><title>One</title></programme></tv>";

// The client through the real gate and transport to loopback guide hosts; the fake clock takes
// the gate's spacing out.
class XmlTvClientTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse. The gate takes the store and the
    // clock, and the client takes the gate and the transport, so each has to be declared after
    // what it uses.
    GuideHost host;
    // A different loopback address makes this a different host from the one above, which the
    // redirect tests depend on.
    GuideHost other{"127.0.0.2"};
    FakeClock clock;
    KeyValueProviderThrottleStore throttle{nullptr};
    ProviderRequestGate gate{throttle, clock};
    IoTransport transport;
    XmlTvClient client{gate, transport.asCall()};
};

TEST_F(XmlTvClientTest, GuideUrlsFollowRedirectsToOtherHosts) {
    // The guide exists only on the second host and as a gzip file, so getting the title back shows
    // that the redirect was followed and the body decompressed.
    other.serve("/epg.xml.gz", guide, GuideHost::Encoding::gzipFile);
    host.provider().failPath("/epg.xml.gz", Fault::redirectTo(other.provider().baseUrl()));
    const auto programmes = runUntilComplete(client.downloadFrom("p", host.url("/epg.xml.gz"), now));
    ASSERT_EQ(programmes.size(), 1u);
    EXPECT_EQ(programmes[0].title, "One");
}

TEST_F(XmlTvClientTest, ReportsUnusableGuideSources) {
    host.serve("/gone.xml", guide);
    // The path has a valid guide as its body, so the status alone must cause the refusal.
    host.fail("/gone.xml", 404);
    host.provider().setBody("/xmltv.php", guide);
    // The same kind of redirect that a plain guide URL may follow has to fail for an account
    // guide, and with a message that tells the user what to enter instead.
    host.provider().failPath("/xmltv.php", Fault::redirectTo(other.provider().baseUrl()));
    struct Case {
        const char* name;
        Task<std::vector<Programme>> task;
        std::string message;
    };
    Case cases[] = {
        {"not an http URL", client.downloadFrom("p", "ftp://example.com/epg.xml", now),
         "The provider guide is unavailable."},
        {"no host", client.downloadFrom("p", "http:///epg.xml", now), "The provider guide is unavailable."},
        {"status 404", client.downloadFrom("p", host.url("/gone.xml"), now), "The provider guide is unavailable."},
        {"an account guide moved to another server",
         client.download("p", host.provider().baseUrl() + "/", Credentials{"user", "secret"}, now),
         "The guide redirected to a different server. Enter the final provider server URL."},
    };
    // The reference is not const because the task is moved out of its row, so each case can run
    // just once.
    for (Case& c : cases) {
        EXPECT_EQ(providerFailureOf(std::move(c.task)).message(), c.message) << c.name;
    }
}

// Guides larger than the reader's queue: the transfer is held back while the reader catches up
// and resumed, and not a byte may be lost or repeated on the way, whichever path the body takes.
TEST_F(XmlTvClientTest, LargeGuidesArriveWholeInEveryEncoding) {
    constexpr int count = 20000;
    const std::string padding(250, 'x');
    std::string xml = "<tv>\n";
    for (int i = 0; i < count; ++i) {
        // The minutes wrap at 2800, just short of two days, so each start stays less than 48 hours
        // after now and is not dropped by the time window. Minute 1500 becomes 2 January, 01:00.
        // The stop lies 59 seconds after the start.
        const int minute = i % 2800;
        char times[96];
        std::snprintf(times, sizeof times, "start=\"202401%02d%02d%02d00 +0000\" stop=\"202401%02d%02d%02d59 +0000\"",
                      1 + minute / 1440, minute / 60 % 24, minute % 60, 1 + minute / 1440, minute / 60 % 24,
                      minute % 60);
        xml += "<programme " + std::string(times) + " channel=\"c" + std::to_string(i % 50) + "\"><title>T" +
               std::to_string(i) + "</title><desc>" + padding + "</desc></programme>\n";
    }
    xml += "</tv>\n";
    // Guards the test itself: a smaller guide might fit into the queue and would never hold the
    // transfer back.
    ASSERT_GT(xml.size(), 6'000'000u);

    host.serve("/plain.xml", xml);
    host.serve("/file.xml.gz", xml, GuideHost::Encoding::gzipFile);
    host.serve("/encoded.xml", xml, GuideHost::Encoding::gzipTransfer);
    host.serve("/xmltv.php", xml, GuideHost::Encoding::gzipTransfer);
    struct Case {
        const char* name;
        Task<std::vector<Programme>> task;
    };
    Case cases[] = {
        {"plain", client.downloadFrom("p", host.url("/plain.xml"), now)},
        {"gzip file", client.downloadFrom("p", host.url("/file.xml.gz"), now)},
        {"gzip transfer encoding", client.downloadFrom("p", host.url("/encoded.xml"), now)},
        {"account guide", client.download("p", host.provider().baseUrl() + "/", Credentials{"user", "secret"}, now)},
    };
    for (Case& c : cases) {
        const std::vector<Programme> programmes = runUntilComplete(std::move(c.task));
        // The fatal size check has to come before the loop, which indexes up to count. The
        // numbered titles then show the exact place where a part was lost, repeated or moved.
        ASSERT_EQ(programmes.size(), static_cast<std::size_t>(count)) << c.name;
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(programmes[i].title, "T" + std::to_string(i)) << c.name;
            ASSERT_EQ(programmes[i].description, padding) << c.name;
        }
    }
}

}  // namespace
}  // namespace zuno
