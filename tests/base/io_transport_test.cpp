/*
 * Drives an HTTP client transport end to end against loopback servers that live in the test
 * process. A test registers handlers, builds a request with `get`, and runs it through `fetch`,
 * which returns the response or lets the error out, or through `failure`, which turns the expected
 * error into a value to check. Handlers and content providers run on server threads while the
 * request callbacks run on the test's own loop, so flags shared by the two sides are atomics.
 * Whether a connection was really dropped is seen from the server side, by a write that fails.
 */
#include "base/io_transport.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glib.h>
#include <gtest/gtest.h>

#include "base/cancel.h"
#include "base/event_loop.h"
#include "base/task_scope.h"
#include "base/when_all.h"
#include "support/fake_provider.h"
#include "support/loop_wait.h"
#include "support/loopback_server.h"
#include "support/test_data.h"

namespace zuno {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;

// A type that the transport cannot raise by itself. When it comes out of `fetch`, the consumer's
// own exception has passed through unchanged and was not turned into a transport error.
class ChunkRefused : public std::runtime_error {
public:
    ChunkRefused() : std::runtime_error("refused by the consumer") {}
};

// Serves `body` through a content provider in pieces of `piece` bytes (the server library then
// sends exactly these bytes, without re-encoding them).
void sendInPieces(httplib::Response& response, std::string body, std::size_t piece,
                  std::string contentType = "text/plain") {
    // The server library calls the provider after the route handler has returned, so the text must
    // outlive this function. Shared ownership also keeps copies of the provider from copying the
    // text.
    auto shared = std::make_shared<const std::string>(std::move(body));
    response.set_content_provider(shared->size(), contentType,
                                  [shared, piece](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // Writes one piece for each call; the library calls again
                                      // with the offset moved on until the announced size is
                                      // reached. Ten bytes with a `piece` of 4 go out as offsets
                                      // 0, 4 and 8, and the last write is cut to the 2 bytes left.
                                      return sink.write(shared->data() + offset, std::min(length, piece));
                                  });
}

// Streams pieces forever (until the client hangs up or the server stops), setting `closed` once
// a write fails. The type is one the server library does not compress: a compressor would hold
// the small pieces back.
void streamForever(LoopbackServer& server, httplib::Response& response, std::shared_ptr<std::atomic<bool>> closed,
                   std::chrono::milliseconds interval = 20ms) {
    // `closed` is held by shared pointer because the provider runs on a server thread and may
    // still set it after the locals of the test body are gone. The server is captured by
    // reference, which holds because it is the fixture's member and outlives the test body.
    response.set_chunked_content_provider(
        "application/octet-stream", [&server, closed, interval](std::size_t, httplib::DataSink& sink) {
            std::string piece(512, 'x');
            // A failed write is how the server side learns that the client has hung up. Tests wait
            // for this flag to prove that a transfer was ended on the wire and not merely
            // forgotten by the client.
            if (!sink.write(piece.data(), piece.size())) {
                closed->store(true);
                return false;
            }
            // The result of the pause goes back to the library as the provider's own: true asks
            // for another piece, false ends the stream.
            return server.pause(interval);
        });
}

// "/chain?n=N" redirects N times on the same server before it answers "end".
void serveRedirectChain(LoopbackServer& server) {
    // Each answer counts down by one: `n=2` leads to `n=1`, then `n=0`, which answers "end". A
    // chain of N redirects therefore costs N + 1 requests. The locations are relative, so the
    // chain stays on the server it began on.
    server.get("/chain", [](const httplib::Request& request, httplib::Response& response) {
        int left = std::stoi(request.get_param_value("n"));
        if (left == 0) {
            response.set_content("end", "text/plain");
        } else {
            response.set_redirect("/chain?n=" + std::to_string(left - 1), 302);
        }
    });
}

class IoTransportTest : public ::testing::Test {
protected:
    HttpResponse fetch(HttpRequest request) { return runUntilComplete(transport.call(std::move(request))); }

    // The TransportError the request ends with; fails the test if it ends otherwise.
    TransportError failure(HttpRequest request) {
        // Catches nothing but TransportError; an exception of an unrelated type leaves this method
        // and gtest reports it against the test. A request that is answered normally falls out of
        // the `try` to the failure below.
        try {
            fetch(std::move(request));
        } catch (const TransportError& error) {
            return error;
        }
        // ADD_FAILURE records the failure and carries on, unlike the ASSERT macros, which cannot
        // be used in a function that returns a value. The error returned after it is a filler that
        // lets the caller's checks run.
        ADD_FAILURE() << "the request did not fail with TransportError";
        return TransportError(false, "");
    }

    static HttpRequest get(std::string url, std::chrono::milliseconds timeout = 10s) {
        HttpRequest request;
        request.url = std::move(url);
        request.timeout = timeout;
        return request;
    }

    // Declared before the transport: the transport closes its connections first, so the
    // server's threads never wait on an idle keep-alive connection when it stops.
    LoopbackServer server;
    // A second loopback address, so that a redirect from `server` to here counts as a change of
    // host while the traffic stays on this machine.
    LoopbackServer otherHost{"127.0.0.2"};
    IoTransport transport;
};

// One plain request checked from both ends: what the caller gets back, and what the server saw.
// Response header names are looked up in lower case although the server sent them capitalised, and
// the query must reach the server still escaped, with `%20` untouched.
TEST_F(IoTransportTest, CollectsBodyAndExchangesHeaders) {
    server.get("/hello", [](const httplib::Request&, httplib::Response& response) {
        response.set_header("X-Custom", "Value");
        response.set_header("Retry-After", "7");
        sendInPieces(response, "h\xC3\xA9llo w\xC3\xB6rld", 1024);
    });
    auto request = get(server.url("/hello?user=a%20b&x=1"));
    request.headers = {{"Accept", "application/json"}, {"X-Token", "abc"}};

    auto response = fetch(request);

    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "h\xC3\xA9llo w\xC3\xB6rld");
    EXPECT_EQ(response.url, request.url);
    EXPECT_EQ(response.headers["x-custom"], "Value");
    EXPECT_EQ(response.retryAfter(), "7");
    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.query, "user=a%20b&x=1");
    EXPECT_EQ(seen.header("accept"), "application/json");
    EXPECT_EQ(seen.header("x-token"), "abc");
    EXPECT_EQ(seen.header("user-agent"), "ZUNO/1.0 (Desktop)");
    // The request set no Accept-Encoding, so this offer of gzip comes from the transport itself.
    // Requests with `onBytes` are expected to leave it out, as the test for binary bodies checks.
    EXPECT_NE(seen.header("accept-encoding").find("gzip"), std::string::npos);
}

// Walks one chain of three redirects with different status codes across two hosts, then probes the
// limit on the number of redirects and the schemes a redirect may lead to.
TEST_F(IoTransportTest, FollowsRedirectsAndReportsTheFinalUrl) {
    auto redirect = [](std::string location, int status) {
        return [location, status](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(location, status);
            // Every hop carries a header and a body of its own. Either one turning up in the final
            // response would mean that state from an earlier hop was not cleared.
            response.set_header("X-Hop", "yes");
            sendInPieces(response, "redirect body", 1024);
        };
    };
    server.get("/start", redirect("/hop", 302));                            // relative
    server.get("/hop", redirect(otherHost.url("/next?x=1"), 301));         // another host
    // A relative location is resolved against the address that sent it: "final" from `/next?x=1`
    // on the other host becomes `/final` there, with the query dropped. Resolved against the first
    // address it would go to `server`, which has no such route.
    otherHost.get("/next", redirect("final", 307));                         // relative to /next
    otherHost.get("/final", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("done", "text/plain");
    });
    serveRedirectChain(server);
    server.get("/to-file", redirect("file:///etc/hostname", 302));

    auto response = fetch(get(server.url("/start")));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, "done");
    EXPECT_EQ(response.url, otherHost.url("/final"));
    EXPECT_FALSE(response.headers.contains("x-hop")) << "headers come from the last response only";

    struct Row {
        const char* name;
        std::string path;
        bool succeeds;
    };
    // The two chain rows sit on either side of the limit. `n=5` takes five redirects and is
    // answered; `n=6` needs one more and fails, although its end exists.
    const Row rows[] = {
        {"five redirects are followed", "/chain?n=5", true},
        {"a sixth redirect fails", "/chain?n=6", false},
        {"a redirect to file: is refused", "/to-file", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.succeeds) {
            auto answer = fetch(get(server.url(row.path)));
            EXPECT_EQ(answer.body, "end");
            EXPECT_EQ(answer.url, server.url("/chain?n=0"));
        } else {
            auto error = failure(get(server.url(row.path)));
            EXPECT_STREQ(error.what(), "Transport failure");
            EXPECT_FALSE(error.tls());
        }
    }
}

// In this mode a redirect to another host is not an error: the redirect response itself is
// returned. The test also makes sure that redirects on the same host still work and are still
// counted.
TEST_F(IoTransportTest, SameHostOnlyModeStopsAtARedirectToAnotherHost) {
    auto redirect = [](std::string location) {
        return [location](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(location, 302);
        };
    };
    server.get("/start", redirect("/hop?password=secret"));
    server.get("/hop", redirect(otherHost.url("/elsewhere")));
    serveRedirectChain(server);
    otherHost.get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("must not be fetched", "text/plain");
    });

    auto request = get(server.url("/start"));
    request.sameHostRedirectsOnly = true;
    auto stopped = fetch(request);
    EXPECT_EQ(stopped.statusCode, 302);
    // `url` names the address the redirect points to, not the one that answered, so the caller can
    // decide for itself whether to go there.
    EXPECT_EQ(stopped.url, otherHost.url("/elsewhere"));
    EXPECT_EQ(server.requestCount("/hop"), 1u) << "a redirect on the same host is followed";
    EXPECT_EQ(otherHost.requestCount(), 0u) << "the other host never sees the request";

    // The limit of five holds in this mode as well: five hops on the same host are answered, six
    // fail.
    auto chain = get(server.url("/chain?n=5"));
    chain.sameHostRedirectsOnly = true;
    auto answer = fetch(chain);
    EXPECT_EQ(answer.body, "end");
    EXPECT_EQ(answer.url, server.url("/chain?n=0"));
    chain.url = server.url("/chain?n=6");
    EXPECT_STREQ(failure(chain).what(), "Transport failure");
}

// Sends the same text plain and compressed, and receives each both collected and streamed. All
// four results must equal the file byte for byte, so a character or a compressed block cut between
// two pieces has to be carried over to the next one.
TEST_F(IoTransportTest, StreamedAndCollectedBodiesArriveIntact) {
    // Real multi-byte text, sent in odd-sized pieces so that characters straddle them.
    const std::string path = std::string(ZUNO_TESTDATA_DIR) + "/m3u/iptv-org-countries-cn.m3u";
    ZUNO_SKIP_WITHOUT_TEST_DATA(path);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function named `text` instead of a string.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Guards the meaning of the test. At more than 100000 bytes the plain body takes at least 25
    // writes of 4093 bytes; a tiny file could arrive in one piece and prove nothing about the
    // joins.
    ASSERT_GT(text.size(), 100000u);
    server.get("/plain", [text](const httplib::Request&, httplib::Response& response) {
        sendInPieces(response, text, 4093);
    });
    server.get("/gzip", [text](const httplib::Request&, httplib::Response& response) {
        // The body is compressed here by the test, and this header tells the client to unpack it.
        // Cutting the compressed data every 997 bytes forces the decoder to keep its state from
        // one piece to the next.
        response.set_header("Content-Encoding", "gzip");
        sendInPieces(response, test::FakeProvider::gzip(text), 997, "application/octet-stream");
    });

    for (const char* path : {"/plain", "/gzip"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(fetch(get(server.url(path))).body, text);

        std::string streamed;
        int pieces = 0;
        auto request = get(server.url(path));
        request.onChunk = [&](std::string_view piece) {
            streamed.append(piece);
            ++pieces;
        };
        auto response = fetch(request);
        EXPECT_EQ(response.statusCode, 200);
        // With `onChunk` set, a successful body goes to the callback alone and is not stored a
        // second time in the response.
        EXPECT_TRUE(response.body.empty());
        EXPECT_EQ(streamed, text);
        // More than one call shows that the body was passed on while it arrived and was not
        // gathered first and handed over whole.
        EXPECT_GT(pieces, 1);
    }
}

// The two sides wait on each other: the server sends the rest after `onChunk` has been called
// once. A transport that kept back "ab" until the split character was complete would get nothing
// more, and the request would run into its 10 s time-out.
TEST_F(IoTransportTest, CharacterSplitAcrossTwoChunksDecodesWhole) {
    // The server sends "ab" and the first two bytes of the euro sign, and holds the rest back
    // until the client has seen the first piece: the split is certain, not left to chance.
    auto released = std::make_shared<std::atomic<bool>>(false);
    server.get("/split", [this, released](const httplib::Request&, httplib::Response& response) {
        // The literal is split before "cd" because `c` is a hexadecimal digit and would be read as
        // part of the `\xAC` escape. The body is 7 bytes long; the first write takes 4 of them,
        // "ab" and two of the three bytes of the euro sign.
        auto body = std::make_shared<const std::string>("ab\xE2\x82\xAC" "cd");
        response.set_content_provider(body->size(), "text/plain",
                                      [this, body, released](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          if (offset == 0) return sink.write(body->data(), 4);
                                          while (!released->load()) {
                                              // Waits in short steps so that the thread notices
                                              // when the pause reports false and gives up, instead
                                              // of spinning on a flag that will not be set any
                                              // more.
                                              if (!server.pause(5ms)) return false;
                                          }
                                          return sink.write(body->data() + offset, body->size() - offset);
                                      });
    });
    std::vector<std::string> pieces;
    auto request = get(server.url("/split"));
    request.onChunk = [&](std::string_view piece) {
        pieces.emplace_back(piece);
        released->store(true);
    };

    fetch(request);

    // The complete "ab" is passed on at once, and the two bytes held back are joined to the third,
    // so the second piece starts with a whole character.
    EXPECT_EQ(pieces, (std::vector<std::string>{"ab", "\xE2\x82\xAC" "cd"}));
}

// Text bodies come out as valid UTF-8 whatever was sent, with U+FFFD (the bytes EF BF BD) in place
// of what cannot be decoded. Stray bytes are replaced one by one, so FF FE gives two marks, while
// a character that was begun properly and then cut off gives one for its two bytes.
TEST_F(IoTransportTest, MalformedBytesAreReplaced) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Row {
        const char* name;
        std::string sent;
        std::string expected;
    };
    const Row rows[] = {
        {"stray bytes", "ok \xFF\xFE end", "ok " + replacement + replacement + " end"},
        {"lone continuation byte", "a\x80z", "a" + replacement + "z"},
        {"character cut off at the end", "x\xE2\x82", "x" + replacement},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.get("/bytes", [sent = row.sent](const httplib::Request&, httplib::Response& response) {
            // Pieces of one byte offer the decoder as many joins as there can be, so malformed and
            // unfinished sequences may fall across them.
            sendInPieces(response, sent, 1);
        });
        EXPECT_EQ(fetch(get(server.url("/bytes"))).body, row.expected);

        std::string streamed;
        auto request = get(server.url("/bytes"));
        // In the cut-off row nothing marks the last two bytes as wrong until the body ends. The
        // streaming path therefore has to hand over one more piece at the end, or the replacement
        // mark would be missing here.
        request.onChunk = [&](std::string_view piece) { streamed.append(piece); };
        fetch(request);
        EXPECT_EQ(streamed, row.expected);
    }
}

// Whatever the body's fate, status and headers still arrive, here shown by Retry-After. A status
// of 400 or above loses its body by default. The 300 row is neither a success to stream nor an
// error to drop: its body is collected even though `onChunk` is set, so the callback count stays 0
// in every row.
TEST_F(IoTransportTest, BodiesOfErrorStatusesAreDropped) {
    struct Row {
        const char* name;
        int status;
        bool streaming;
        std::string expectedBody;
    };
    const Row rows[] = {
        {"404 collected", 404, false, ""},
        {"429 while streaming", 429, true, ""},
        {"503 collected", 503, false, ""},
        {"300 while streaming is collected", 300, true, "choices"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        server.get("/status", [status = row.status](const httplib::Request&, httplib::Response& response) {
            response.status = status;
            response.set_header("Retry-After", "120");
            sendInPieces(response, status == 300 ? "choices" : "secret error details", 1024);
        });
        int chunks = 0;
        auto request = get(server.url("/status"));
        if (row.streaming) request.onChunk = [&](std::string_view) { ++chunks; };

        auto response = fetch(request);

        EXPECT_EQ(response.statusCode, row.status);
        EXPECT_EQ(response.body, row.expectedBody);
        EXPECT_EQ(response.retryAfter(), "120");
        EXPECT_EQ(chunks, 0);
    }
}

TEST_F(IoTransportTest, PostsItsBodyAndMayKeepTheBodyOfARefusal) {
    server.post("/rpc", [](const httplib::Request& request, httplib::Response& response) {
        // The status doubles as the check on what was sent: 400 comes back only if the request
        // body arrived exactly. A lost or altered body would get 200 along with the JSON text, and
        // the first check below, which wants an empty body, would fail.
        response.status = request.body == R"({"a":1})" ? 400 : 200;
        response.set_content(R"({"message":"refused"})", "application/json");
    });
    auto request = get(server.url("/rpc"));
    request.method = "POST";
    request.body = R"({"a":1})";
    request.headers = {{"Content-Type", "application/json"}};
    EXPECT_EQ(fetch(request).body, "");
    // The same refusal is fetched twice; the flag alone decides whether its text is dropped or
    // kept for the caller to read.
    request.keepErrorBody = true;
    auto response = fetch(request);
    EXPECT_EQ(response.statusCode, 400);
    EXPECT_EQ(response.body, R"({"message":"refused"})");
    auto seen = server.requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("content-type"), "application/json");
    // An empty value means the header was not sent. With `Expect: 100-continue` a client waits for
    // the server's go-ahead before it sends the body, which would delay each POST.
    EXPECT_EQ(seen.header("expect"), "");

    // A method the transport does not take ends like any other transport failure, so callers need
    // no separate handling for it.
    request.method = "DELETE";
    EXPECT_STREQ(failure(request).what(), "Transport failure");
}

// An exception thrown in the callback must end the transfer, reach the caller with its type kept,
// and leave no further calls behind.
TEST_F(IoTransportTest, ErrorFromOnChunkStopsTheStreamAndPassesOn) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    server.get("/endless", [this, closed](const httplib::Request&, httplib::Response& response) {
        streamForever(server, response, closed);
    });
    int chunks = 0;
    auto request = get(server.url("/endless"));
    request.onChunk = [&](std::string_view) {
        ++chunks;
        throw ChunkRefused();
    };

    EXPECT_THROW(fetch(request), ChunkRefused);
    EXPECT_TRUE(test::runLoopUntil([&] { return closed->load(); })) << "the server still sends";
    // Checked after the server has seen the connection close, so a piece delivered late, after the
    // exception, would have been counted.
    EXPECT_EQ(chunks, 1);
}

TEST_F(IoTransportTest, DestroyedRequestStopsItsTransfer) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    server.get("/endless", [this, closed](const httplib::Request&, httplib::Response& response) {
        streamForever(server, response, closed);
    });
    CancelSignal signal;
    int chunks = 0;
    auto request = get(server.url("/endless"));
    request.onChunk = [&](std::string_view) {
        ++chunks;
        signal.cancel();  // the race destroys the request on a later loop turn
    };

    // The request is cancelled from inside its own callback, so the transport is still busy with
    // it when the signal fires. The race ends with CancelledError and the request goes away with
    // its transfer running.
    EXPECT_THROW(runUntilComplete(raceCancel(signal, transport.call(request))), CancelledError);
    // Taken once the race is over and not assumed to be 1: more pieces may arrive between the
    // cancel and the later loop turn that destroys the request. After that the count must stand
    // still.
    int chunksAtCancel = chunks;
    EXPECT_TRUE(test::runLoopUntil([&] { return closed->load(); })) << "the server still sends";
    // The condition cannot become true, so this runs the loop for the full 100 ms. The server
    // sends about every 20 ms, which leaves room for several pieces to show up if the callback
    // were still connected.
    test::runLoopUntil([] { return false; }, 100ms);  // give a stray callback its chance
    EXPECT_EQ(chunks, chunksAtCancel);
}

TEST_F(IoTransportTest, DestroyedTransportEndsItsRequestsWithAnError) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    server.get("/endless", [this, closed](const httplib::Request&, httplib::Response& response) {
        streamForever(server, response, closed);
    });
    auto ownTransport = std::make_unique<IoTransport>();  // declared after its server
    std::string outcome;
    TaskScope scope;
    // The task and the result are passed as parameters, not captured. The lambda object is gone at
    // the end of this statement, while parameters live in the coroutine's own frame. `outcome` is
    // declared before `scope` and so outlives the tasks in it.
    scope.spawn([](Task<HttpResponse> call, std::string& out) -> Task<void> {
        try {
            co_await call;
            out = "answered";
        } catch (const TransportError& error) {
            out = error.what();
        }
    }(ownTransport->call(get(server.url("/endless"))), outcome), "request");
    // Makes sure that the request is under way at the server before the transport is destroyed;
    // otherwise the test might cover a request that had not yet begun.
    ASSERT_TRUE(test::runLoopUntil([&] { return server.requestCount("/endless") == 1; }));

    ownTransport.reset();

    // The 2 s allowed here are well below the request's own 10 s, so its time-out cannot be what
    // ends it. The text "Transport failure", as opposed to "Timed out", confirms that.
    EXPECT_TRUE(test::runLoopUntil([&] { return !outcome.empty(); }, 2s)) << "the request waits for ever";
    EXPECT_EQ(outcome, "Transport failure");
    EXPECT_TRUE(test::runLoopUntil([&] { return closed->load(); })) << "the server still sends";
}

// A socket that always has data must not hold up the rest of the loop: tasks waiting on a sleep,
// a yield or an event still resume, and a window's redraw (queued each frame at GTK's redraw
// priority) still runs, while the transfer itself keeps going.
TEST_F(IoTransportTest, BusySocketStarvesNeitherWaitingTasksNorDrawing) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    server.get("/flood", [closed](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [closed](std::size_t, httplib::DataSink& sink) {
            static const std::string piece(64 * 1024, 'x');
            if (!sink.write(piece.data(), piece.size())) {
                closed->store(true);
                return false;
            }
            return true;  // at once: as fast as the connection takes it
        });
    });
    std::size_t received = 0;
    auto request = get(server.url("/flood"), 60s);
    request.onChunk = [&](std::string_view piece) { received += piece.size(); };
    TaskScope scope;
    scope.spawn([](Task<HttpResponse> call) -> Task<void> { co_await call; }(transport.call(request)), "flood");
    // Measuring starts after more than 1 MiB has come in, so the checks below run against a
    // connection that is truly busy and not one still being set up.
    ASSERT_TRUE(test::runLoopUntil([&] { return received > 1024 * 1024; })) << "the flood never came";

    // Counts frames asked for and frames drawn. `pending` allows one queued redraw at a time, as a
    // window would have, and also tells the clean-up below when no idle refers to this object any
    // more.
    struct Frames {
        int queued = 0;
        int drawn = 0;
        bool pending = false;
    } frames;
    auto frameClock = Timer::every(4, [&frames] {
        if (frames.pending) return;
        frames.pending = true;
        ++frames.queued;
        // GLib serves lower numbers first. This priority is 120, behind the default of 0, so a
        // socket source that is ready on every turn at a default priority would keep this idle
        // from ever running. Returning G_SOURCE_REMOVE makes it run once; the timer queues the
        // next one.
        g_idle_add_full(
            G_PRIORITY_HIGH_IDLE + 20,
            [](gpointer data) -> gboolean {
                auto& self = *static_cast<Frames*>(data);
                self.pending = false;
                ++self.drawn;
                return G_SOURCE_REMOVE;
            },
            &frames, nullptr);
    });

    bool waiterDone = false;
    std::size_t receivedBefore = received;
    // Goes through the three ways a task can wait, several times each, so that one lucky turn of
    // the loop is not enough to finish.
    scope.spawn([](bool& done) -> Task<void> {
        // Each step may wait behind one socket dispatch, in which curl reads what has piled up.
        for (int i = 0; i < 10; ++i) co_await yieldToLoop();
        for (int i = 0; i < 5; ++i) co_await sleepFor(2);
        for (int i = 0; i < 5; ++i) {
            Event event;
            auto setter = Timer::once(0, [&event] { event.set(); });
            co_await event.wait();
        }
        done = true;
    }(waiterDone), "waiter");

    EXPECT_TRUE(test::runLoopUntil([&] { return waiterDone; })) << "the waiting task starved";
    EXPECT_GT(received, receivedBefore) << "the transfer starved";
    // While the flood goes on: however fast the waiter was done, frames keep being drawn.
    EXPECT_TRUE(test::runLoopUntil([&] { return frames.drawn >= 3; })) << frames.queued << " frames queued";
    // The clock has to stop before the wait for the last idle. Stopped afterwards, it could queue
    // another one, which would then point at a `frames` that no longer exists.
    frameClock.cancel();
    test::runLoopUntil([&] { return !frames.pending; });  // the idle refers to `frames`
    scope.cancelAll();
    EXPECT_TRUE(test::runLoopUntil([&] { return closed->load(); })) << "the server still sends";
}

// The limit counts from the start of the request and is not renewed by data. The trickling server
// shows this: it sends a piece about every 50 ms, so it is never silent for long, yet the request
// still ends after 300 ms.
TEST_F(IoTransportTest, TimeOutCoversTheWholeExchange) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    server.get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        server.pause(30s);
        response.set_content("too late", "text/plain");
    });
    server.get("/trickle", [this, closed](const httplib::Request&, httplib::Response& response) {
        streamForever(server, response, closed, 50ms);
    });
    test::StalledPort stalled;
    for (const auto& url : {stalled.url("/"), server.url("/silent"), server.url("/trickle")}) {
        SCOPED_TRACE(url);
        auto error = failure(get(url, 300ms));
        EXPECT_STREQ(error.what(), "Timed out");
        EXPECT_FALSE(error.tls());
    }
}

// With `onBytes` the body is passed on undecoded, and `onHead` sees status and headers first and
// may turn the body down. The last part checks the stall limit on such a request.
TEST_F(IoTransportTest, BinaryBodiesPassAsReceivedAndStallsEndThem) {
    std::string bytes;
    // Multiplication binds tighter than `&`, so this is (i * 7) & 0xFF. As 7 is odd, the sequence
    // runs through all 256 byte values before it repeats: 0, 7, 14 and so on. Any decoding as text
    // would replace many of them and change the result.
    for (int i = 0; i < 70'000; ++i) bytes += static_cast<char>(i * 7 & 0xFF);  // not UTF-8
    server.get("/file", [&bytes](const httplib::Request&, httplib::Response& response) {
        sendInPieces(response, bytes, 4096);
    });
    server.get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        server.pause(30s);
        response.set_content("too late", "application/octet-stream");
    });

    std::string received;
    int seenStatus = 0;
    auto request = get(server.url("/file"));
    request.onHead = [&](int status, const std::map<std::string, std::string>& headers) {
        seenStatus = status;
        EXPECT_TRUE(headers.contains("content-type"));
        return true;
    };
    request.onBytes = [&](std::string_view piece) { received.append(piece); };
    auto response = fetch(request);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(seenStatus, 200);
    EXPECT_TRUE(received == bytes) << "binary body changed on the way";
    EXPECT_EQ(server.requests().back().header("accept-encoding"), "");  // ranges must mean file offsets

    received.clear();
    // Returning false refuses the body without making the request fail: the status still comes
    // back as 200 and `onBytes`, which is still set, receives nothing.
    request.onHead = [](int, const std::map<std::string, std::string>&) { return false; };
    EXPECT_EQ(fetch(request).statusCode, 200);
    EXPECT_TRUE(received.empty());

    auto stalled = get(server.url("/silent"), 60s);
    stalled.onBytes = [](std::string_view) {};
    // Of the limits in play this is the one that can fire. The server stays silent for 30 s and
    // then answers, which is within the 60 s of the whole request, so without the stall limit the
    // request would succeed and `failure` would report it.
    stalled.stallTimeout = 1s;
    EXPECT_STREQ(failure(stalled).what(), "Timed out");
}

// A server that accepts and never answers, or stops half-way, costs the silence limits, not the
// whole-request time-out; one that thinks long before its first byte but then keeps sending is
// waited for as long as the first-byte limit allows.
TEST_F(IoTransportTest, SilenceLimitsEndSilentAndDyingServers) {
    server.get("/silent", [this](const httplib::Request&, httplib::Response& response) {
        server.pause(30s);
        response.set_content("too late", "text/plain");
    });
    server.get("/dying", [this](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
            // The first call, at offset 0, sends 512 bytes. The second finds the offset moved on
            // and goes silent with the connection open, which is how a server looks that dies
            // half-way.
            if (offset > 0) {
                server.pause(30s);
                return false;
            }
            return sink.write(std::string(512, 'x').data(), 512);
        });
    });
    server.get("/thinking", [this](const httplib::Request&, httplib::Response& response) {
        server.pause(1200ms);  // far longer than the stall limit
        response.set_content("worth the wait", "text/plain");
    });
    struct Row {
        const char* name;
        const char* path;
        std::chrono::milliseconds firstByte;
        bool streamed;
        bool succeeds;
    };
    // Once the first byte is in, only the stall limit counts, however long the first-byte one.
    const Row rows[] = {
        {"never answers", "/silent", 1s, false, false},
        {"never answers, streamed", "/silent", 1s, true, false},
        {"stops after a first piece", "/dying", 60s, false, false},
        {"stops after a first piece, streamed", "/dying", 60s, true, false},
        {"thinks before its first byte", "/thinking", 3s, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = get(server.url(row.path), 120s);
        request.firstByteTimeout = row.firstByte;
        request.stallTimeout = 300ms;
        if (row.streamed) request.onChunk = [](std::string_view) {};
        const auto started = std::chrono::steady_clock::now();
        if (row.succeeds) {
            EXPECT_EQ(fetch(request).body, "worth the wait");
        } else {
            EXPECT_STREQ(failure(request).what(), "Timed out");
        }
        // The bound lies far above the limits that should fire and below the server's 30 s pause,
        // the 60 s first-byte limit and the 120 s for the whole request. A request ended by any of
        // those would miss it.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    }
}

// An endless or oversized body ends with BodyTooLargeError at the limit, whether it is collected,
// streamed or dropped, and a length announced beyond the limit ends it before the body.
TEST_F(IoTransportTest, BodiesPastTheirLimitEndTheTransfer) {
    auto closed = std::make_shared<std::atomic<bool>>(false);
    server.get("/endless", [this, closed](const httplib::Request&, httplib::Response& response) {
        streamForever(server, response, closed, 0ms);
    });
    server.get("/endless-error", [this, closed](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        streamForever(server, response, closed, 0ms);
    });
    // The library announces the length of a body set this way. 100000 is more than the limit of
    // 65536, so the transfer can be ended from the header alone.
    server.get("/announced", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(100'000, 'x'), "application/octet-stream");
    });
    server.get("/small", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(1000, 'x'), "application/octet-stream");
    });
    struct Row {
        const char* name;
        const char* path;
        bool streamed;
    };
    const Row rows[] = {
        {"endless, collected", "/endless", false},
        {"endless, streamed", "/endless", true},
        {"endless error page", "/endless-error", false},
        {"announced beyond the limit", "/announced", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t streamed = 0;
        auto request = get(server.url(row.path), 30s);
        request.maximumBodyBytes = 64 * 1024;
        if (row.streamed) request.onChunk = [&](std::string_view piece) { streamed += piece.size(); };
        EXPECT_THROW(fetch(request), BodyTooLargeError);
        // Pieces already handed over before the limit was hit are fine, but the consumer must not
        // be given more than the limit in total, even when the last piece received reaches past
        // it.
        EXPECT_LE(streamed, 64u * 1024);
    }
    auto within = get(server.url("/small"));
    // The limit is inclusive: a body of exactly 1000 bytes passes a limit of 1000.
    within.maximumBodyBytes = 1000;
    EXPECT_EQ(fetch(within).body.size(), 1000u);
}

// A consumer that cannot take more holds the transfer back; the piece it was offered comes again
// once it can, so the body arrives whole and in order, decoded or raw.
TEST_F(IoTransportTest, AHeldBackBodyResumesWhereItStopped) {
    std::string bytes;
    std::string text;
    for (int i = 0; i < 300'000; ++i) {
        // Two bodies for the two paths: bytes that are not valid text for the raw one, and a
        // repeating alphabet for the decoded one. The alphabet compresses very well, so a few
        // received bytes unfold into a lot of text and a hold can come while decoded output is
        // waiting.
        bytes += static_cast<char>(i * 7 & 0xFF);
        text += static_cast<char>('a' + i % 26);
    }
    server.get("/file", [&bytes](const httplib::Request&, httplib::Response& response) {
        sendInPieces(response, bytes, 4096, "application/octet-stream");
    });
    server.get("/gzip", [&text](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Encoding", "gzip");
        sendInPieces(response, test::FakeProvider::gzip(text), 997, "application/octet-stream");
    });

    for (const bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw bytes" : "decoded text");
        int asked = 0;
        int held = 0;
        std::string received;
        auto request = get(server.url(raw ? "/file" : "/gzip"));
        request.canReceive = [&] {
            // Refuses every third time it is asked: yes, yes, no, yes, yes, no. A piece that was
            // dropped on refusal would shorten the body and one delivered twice would lengthen it,
            // so the comparison below catches both.
            const bool room = ++asked % 3 != 0;
            held += room ? 0 : 1;
            return room;
        };
        if (raw) {
            request.onBytes = [&](std::string_view piece) { received.append(piece); };
        } else {
            request.onChunk = [&](std::string_view piece) { received.append(piece); };
        }
        EXPECT_EQ(fetch(request).statusCode, 200);
        EXPECT_TRUE(received == (raw ? bytes : text)) << "the body changed on the way";
        // Without at least one refusal the body would have passed straight through and the test
        // would say nothing about resuming.
        EXPECT_GT(held, 0);
    }

    // What the consumer raises for the piece handed over on resuming ends the transfer.
    bool first = true;
    auto refusing = get(server.url("/file"));
    // `exchange` returns the old value, so the first call yields false and the later ones true.
    // The first piece is therefore held back, and the exception is raised on the path that resumes
    // the transfer, not on the ordinary receiving path.
    refusing.canReceive = [&] { return !std::exchange(first, false); };
    refusing.onBytes = [](std::string_view) { throw ChunkRefused(); };
    EXPECT_THROW(fetch(refusing), ChunkRefused);
}

// All three failures carry the same text, so the two flags are what tells them apart: `tls` for a
// failed secure connection, `cutShort` for a body that ended early.
TEST_F(IoTransportTest, ConnectionFailuresMapToTransportErrors) {
    server.get("/truncated", [](const httplib::Request&, httplib::Response& response) {
        // Announces 1000 bytes, sends 100 and then gives up, so the connection ends with 900 bytes
        // outstanding.
        response.set_content_provider(1000, "text/plain", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;
            return sink.write(std::string(100, 'x').data(), 100);
        });
    });
    struct Row {
        const char* name;
        std::string url;
        bool tls;
        bool cutShort;
    };
    const Row rows[] = {
        {"refused connection", "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/", false, false},
        {"https to a plain HTTP port", "https://127.0.0.1:" + std::to_string(server.port()) + "/", true, false},
        {"body shorter than announced", server.url("/truncated"), false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto error = failure(get(row.url));
        EXPECT_STREQ(error.what(), "Transport failure");
        EXPECT_EQ(error.tls(), row.tls);
        EXPECT_EQ(error.cutShort(), row.cutShort);
    }
}

TEST_F(IoTransportTest, RequestsThatAreNotAbsoluteHttpNeverLeave) {
    // Where a row needs a host, it names the running server, so a request that did go out would be
    // counted by the check at the end.
    auto hostPort = "127.0.0.1:" + std::to_string(server.port());
    struct Row {
        const char* name;
        std::string url;
        std::map<std::string, std::string> headers;
    };
    // Beside URLs that are not absolute http or https ones, two rows have a proper URL and a bad
    // header. A line break in a value would start a new header line, and a colon in a name would
    // move the border between name and value.
    const Row rows[] = {
        {"file URL", "file:///etc/hostname", {}},
        {"ftp URL", "ftp://" + hostPort + "/", {}},
        {"relative path", "/player_api.php", {}},
        {"no scheme", hostPort + "/player_api.php", {}},
        {"no host", "http:///player_api.php", {}},
        {"empty", "", {}},
        {"header value with a line break", "http://" + hostPort + "/", {{"X-A", "1\r\nX-Injected: 2"}}},
        {"header name with a colon", "http://" + hostPort + "/", {{"X-A: b", "1"}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = get(row.url);
        request.headers = row.headers;
        auto error = failure(request);
        EXPECT_STREQ(error.what(), "Transport failure");
        EXPECT_FALSE(error.tls());
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

// Starts 60 requests together and checks two things: each answer lands at the place of its own
// request, and at least two were being served at the same moment.
TEST_F(IoTransportTest, ManyRequestsRunAtOnce) {
    constexpr int count = 60;
    LoopbackServer busy("127.0.0.1", count);
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};
    busy.get("/echo", [&](const httplib::Request& request, httplib::Response& response) {
        int now = ++inFlight;
        int seen = mostInFlight.load();
        // Raises the maximum without a lock. A failed exchange reloads `seen`, so the loop ends
        // once the value is stored or another thread has stored one at least as high. With `now`
        // at 5 and `seen` at 3, a thread that stores 7 in between makes the exchange fail, and 5 >
        // 7 ends the loop.
        while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
        }
        // Keeps each request open for a while so that they can overlap; handlers that returned at
        // once might not be seen together even if the client sent them together.
        busy.pause(50ms);
        --inFlight;
        response.set_content("answer " + request.get_param_value("i"), "text/plain");
    });
    IoTransport ownTransport;  // declared after its server, see LoopbackServer
    auto call = ownTransport.asCall();
    std::vector<Task<HttpResponse>> calls;
    for (int i = 0; i < count; ++i) calls.push_back(call(get(busy.url("/echo?i=" + std::to_string(i)))));

    auto responses = runUntilComplete(whenAll(std::move(calls)));

    ASSERT_EQ(responses.size(), static_cast<std::size_t>(count));
    // The number sent in the query comes back in the answer, so this holds only if the results
    // keep the order of the calls, whichever finished first.
    for (int i = 0; i < count; ++i) EXPECT_EQ(responses[i].body, "answer " + std::to_string(i));
    // Asks for no more than an overlap of two, because how many of the 60 meet at the server
    // depends on thread scheduling.
    EXPECT_GT(mostInFlight.load(), 1) << "the requests ran one after another";
}

}  // namespace
}  // namespace zuno
