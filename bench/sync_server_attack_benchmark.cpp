// The sync service under the hostile clients of its tests, at full size, on loopback: for each
// attack whether the service is still up, its resident memory (now and the peak so far, so the
// last line's peak covers the whole set) and how long another client's request took while the
// attack went on. The service runs on a throwaway cluster of its own; ZUNO_SYNC_SERVER names
// another build of it to compare with (only options every build knows are passed).

#include <chrono>
#include <cstdio>
#include <csignal>
#include <fstream>
#include <future>
#include <thread>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "local_cluster.h"
#include "pg_connection.h"
#include "server/sync_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using zuno::test::RawConnection;
using zuno::test::ServerProcess;

const std::string apiKey = "attack-bench-key";

// A "Vm...:" line of a process's status, in MiB.
double statusMib(int pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::stod(line.substr(field.size())) / 1024.0;
    }
    return 0;
}

class Target {
public:
    static Target& get() {
        static Target target;
        return target;
    }
    // Starts the service again when an attack brought it down.
    bool up() {
        if (!url_.empty() && kill(process_->pid(), 0) == 0 && plainRequestMs() >= 0) return true;
        return false;
    }
    void restart() {
        process_ = std::make_unique<ServerProcess>();
        url_ = process_->start({"--local", dir_ + "/cluster", "--port", "0", "--api-key", apiKey, "--mail-log",
                                dir_ + "/mail.jsonl", "--no-fsync"},
                               dir_ + "/server.log", binary_);
        signIn();
    }
    const std::string& url() const { return url_; }
    const std::string& dir() const { return dir_; }
    int pid() const { return process_->pid(); }

    // One signed-in request of a bystander, in ms; -1 when it got no answer within 10 s.
    double plainRequestMs() const {
        httplib::Client client(url_);
        client.set_read_timeout(10, 0);
        client.set_connection_timeout(10, 0);
        auto started = std::chrono::steady_clock::now();
        auto result = client.Get("/rest/v1/sync_keys", {{"apikey", apiKey}, {"Authorization", "Bearer " + token_}});
        if (!result || result->status != 200) return -1;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }

    ~Target() {
        process_.reset();
        // A build that crashed left its cluster running.
        std::ifstream pidFile(dir_ + "/cluster/data/postmaster.pid");
        int postmaster = 0;
        if (pidFile >> postmaster && postmaster > 0 && kill(postmaster, SIGINT) == 0) {
            for (int i = 0; i < 100 && kill(postmaster, 0) == 0; ++i) std::this_thread::sleep_for(100ms);
        }
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // The session of a new account named after `name`, with key parameters of verifier "dg==".
    std::string accountWithKeys(const std::string& name) const {
        std::string email = name + std::to_string(getpid()) + "@example.test";
        zuno::test::callAt(url_, apiKey, "POST", "/auth/v1/otp", {{"email", email}});
        std::string token = signInAs(email);
        zuno::test::callAt(url_, apiKey, "POST", "/rest/v1/sync_keys",
                           {{"salt", "c2FsdA=="}, {"iterations", 1000}, {"verifier", "dg=="}}, token);
        return token;
    }
    // The session of `email`, whose code was just mailed.
    std::string signInAs(const std::string& email) const {
        std::ifstream mail(dir_ + "/mail.jsonl");
        std::string code;
        for (std::string line; std::getline(mail, line);) {
            auto entry = json::parse(line, nullptr, false);
            if (!entry.is_discarded() && entry.value("to", "") == email) code = entry.value("code", "");
        }
        auto verified = zuno::test::callAt(url_, apiKey, "POST", "/auth/v1/verify",
                                           {{"type", "email"}, {"email", email}, {"token", code}});
        std::string token = verified.body.is_object() ? verified.body.value("access_token", "") : "";
        if (token.empty()) std::fprintf(stderr, "sign-in failed: %d %s\n", verified.status, verified.body.dump().c_str());
        return token;
    }

private:
    Target() {
        char pattern[] = "/tmp/zuno-attack-XXXXXX";
        dir_ = mkdtemp(pattern);
        if (const char* other = std::getenv("ZUNO_SYNC_SERVER")) binary_ = other;
        restart();
    }
    void signIn() {
        std::string email = "bystander" + std::to_string(++signIns_) + "@example.test";
        zuno::test::callAt(url_, apiKey, "POST", "/auth/v1/otp", {{"email", email}});
        token_ = signInAs(email);
    }

    std::string dir_;
    std::string binary_;
    std::unique_ptr<ServerProcess> process_;
    std::string url_;
    std::string token_;
    int signIns_ = 0;
};

std::string head(const std::string& requestLine, const std::string& headers) {
    return requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

// Runs `attack` while a bystander's request is timed halfway through it, then reports.
void measure(benchmark::State& state, const std::function<void(const std::function<void()>& bystander)>& attack) {
    Target& target = Target::get();
    if (!target.up()) target.restart();
    if (target.url().empty()) {
        state.SkipWithError("the service did not start");
        return;
    }
    double bystanderMs = -1;
    for (auto _ : state) {
        attack([&] { bystanderMs = target.plainRequestMs(); });
    }
    std::this_thread::sleep_for(500ms);
    bool up = target.up();
    state.counters["up"] = up ? 1 : 0;
    state.counters["bystander_ms"] = bystanderMs;
    state.counters["rss_mb"] = up ? statusMib(target.pid(), "VmRSS:") : 0;
    state.counters["peak_mb"] = up ? statusMib(target.pid(), "VmHWM:") : 0;
}

void chunkedFlood(benchmark::State& state) {
    measure(state, [](const auto& bystander) {
        // Two uploads of 300 MB each, without an API key.
        auto upload = [] {
            RawConnection flood(Target::get().url(), "127.0.0.2");
            flood.send(head("POST /rest/v1/rpc/sync_push", "Transfer-Encoding: chunked\r\n"));
            const std::string chunk = "100000\r\n" + std::string(1 << 20, 'x') + "\r\n";
            for (int i = 0; i < 300 && flood.send(chunk); ++i) {
            }
            flood.send("0\r\n\r\n");
            flood.receive(2s);
        };
        auto first = std::async(std::launch::async, upload);
        auto second = std::async(std::launch::async, upload);
        bystander();
        first.get();
        second.get();
    });
}

void headerFlood(benchmark::State& state) {
    measure(state, [](const auto& bystander) {
        RawConnection flood(Target::get().url(), "127.0.0.3");
        flood.send("GET /rest/v1/sync_keys HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        const std::string lines = [] {
            std::string text;
            for (int i = 0; i < 10000; ++i) text += "X-Filler: " + std::string(88, 'h') + "\r\n";
            return text;
        }();
        // 100 MB of header lines.
        bool asked = false;
        for (int i = 0; i < 100 && flood.send(lines); ++i) {
            if (i == 50) {
                bystander();
                asked = true;
            }
        }
        if (!asked) bystander();
        flood.send("\r\n");
        flood.receive(2s);
    });
}

void slowClients(benchmark::State& state) {
    measure(state, [](const auto& bystander) {
        std::vector<std::unique_ptr<RawConnection>> slow;
        for (int i = 0; i < 200; ++i) {
            slow.push_back(std::make_unique<RawConnection>(Target::get().url(), "127.0.0." + std::to_string(10 + i / 30)));
            slow.back()->send("POST /auth/v1/otp HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        }
        for (auto& connection : slow) connection->send("X");
        bystander();
    });
}

void largePush(benchmark::State& state) {
    measure(state, [&](const auto& bystander) {
        // A 15.8 MB push of progress records, signed in as an account of its own.
        std::string email = "pusher" + std::to_string(getpid()) + "@example.test";
        json progress = json::array();
        for (int i = 0; i < 65000; ++i) {
            progress.push_back({{"profile_id", "prof"}, {"playlist_id", "pl"}, {"content_ref", "movie-" + std::to_string(i) + std::string(90, 'r')},
                                {"kind", "MOVIE"}, {"position_ms", i}, {"duration_ms", 7200000}, {"updated_at", 1700000000000LL + i}});
        }
        std::string body = json{{"changes", {{"verifier", "x"}, {"progress", progress}}}}.dump();
        auto pushes = std::async(std::launch::async, [&] {
            for (int i = 0; i < 4; ++i) zuno::test::sendAt(Target::get().url(), apiKey, "/rest/v1/rpc/sync_push", body);
        });
        bystander();
        pushes.get();
        state.counters["body_mb"] = static_cast<double>(body.size()) / 1e6;
    });
}

void acceptedPush(benchmark::State& state) {
    measure(state, [&](const auto& bystander) {
        // 15 MB within every limit: 250 profile settings of 60 KB, four times over, for an
        // account with keys.
        const std::string url = Target::get().url();
        std::string token = Target::get().accountWithKeys("settings");
        json settings = json::array();
        for (int i = 0; i < 250; ++i) {
            settings.push_back({{"profile_id", "p" + std::to_string(i)}, {"data", {{"blob", std::string(60000, 'd')}}},
                                {"updated_at", 1700000000000LL + i}});
        }
        std::string body = json{{"changes", {{"verifier", "dg=="}, {"profile_settings", settings}}}}.dump();
        int status = 0;
        auto pushes = std::async(std::launch::async, [&] {
            for (int i = 0; i < 4; ++i) status = zuno::test::sendAt(url, apiKey, "/rest/v1/rpc/sync_push", body, token).status;
        });
        bystander();
        pushes.get();
        state.counters["body_mb"] = static_cast<double>(body.size()) / 1e6;
        state.counters["push_status"] = status;
    });
}

void twinMerges(benchmark::State& state) {
    measure(state, [&](const auto& bystander) {
        // 1000 profiles, then 1000 others of the same names from another device: every one merges.
        const std::string url = Target::get().url();
        std::string token = Target::get().accountWithKeys("twins");
        auto profiles = [](const std::string& prefix) {
            json list = json::array();
            for (int i = 0; i < 1000; ++i) {
                list.push_back({{"id", prefix + std::to_string(i)}, {"name", "Name " + std::to_string(i)}, {"avatar", 1}, {"updated_at", 1}});
            }
            return json{{"changes", {{"verifier", "dg=="}, {"profiles", list}}}};
        };
        zuno::test::callAt(url, apiKey, "POST", "/rest/v1/rpc/sync_push", profiles("first-"), token);
        auto started = std::chrono::steady_clock::now();
        auto merged = zuno::test::callAt(url, apiKey, "POST", "/rest/v1/rpc/sync_push", profiles("second-"), token);
        state.counters["merge_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        state.counters["merged"] = merged.body.is_object() ? static_cast<double>(merged.body["profiles"].size()) : 0;
        bystander();
    });
}

void poolStarvation(benchmark::State& state) {
    measure(state, [&](const auto& bystander) {
        // One account's write position held (as by a slow push) while eight more of its pushes
        // queue behind it; another account's request is timed meanwhile.
        const std::string url = Target::get().url();
        std::string token = Target::get().accountWithKeys("starver");
        std::string body = json{{"changes", {{"verifier", "dg=="}, {"progress", json::array()}}}}.dump();
        zuno::test::sendAt(url, apiKey, "/rest/v1/rpc/sync_push", body, token);
        zuno::server::PgConnection owner(zuno::server::LocalCluster::conninfoFor(Target::get().dir() + "/cluster"));
        zuno::server::PgTransaction held(owner);
        owner.exec("select 1 from public.sync_accounts a join zuno_auth.users u on u.id = a.user_id "
                   "where u.email like 'starver%' for update");
        std::vector<std::future<void>> queued;
        for (int i = 0; i < 8; ++i) {
            queued.push_back(std::async(std::launch::async, [&] { zuno::test::sendAt(url, apiKey, "/rest/v1/rpc/sync_push", body, token); }));
        }
        std::this_thread::sleep_for(300ms);
        bystander();
        held.commit();
        for (auto& push : queued) push.get();
    });
}

void codesAmongMillions(benchmark::State& state) {
    measure(state, [&](const auto& bystander) {
        // Two million codes of a day ago, then one more asked for.
        zuno::server::PgConnection owner(zuno::server::LocalCluster::conninfoFor(Target::get().dir() + "/cluster"));
        bool salted = owner.exec("select 1 from information_schema.columns where table_schema = 'zuno_auth' "
                                 "and table_name = 'codes' and column_name = 'salt'").rows() > 0;
        owner.exec(salted ? "insert into zuno_auth.codes (email, mailbox, salt, code_hash, created_at, expires_at) "
                            "select 'old' || n || '@example.test', 'old' || n || '@example.test', '\\x00', '\\x00', "
                            "now() - interval '23 hours', now() - interval '23 hours' from generate_series(1, 2000000) n"
                          : "insert into zuno_auth.codes (email, code_hash, created_at, expires_at) "
                            "select 'old' || n || '@example.test', '\\x00', now() - interval '23 hours', "
                            "now() - interval '23 hours' from generate_series(1, 2000000) n");
        owner.exec("analyze zuno_auth.codes");
        auto started = std::chrono::steady_clock::now();
        zuno::test::callAt(Target::get().url(), apiKey, "POST", "/auth/v1/otp", {{"email", "one-more@example.test"}});
        state.counters["code_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        bystander();
    });
}

void deepNesting(benchmark::State& state) {
    measure(state, [](const auto& bystander) {
        std::string body = R"({"changes": )" + std::string(50000, '[') + std::string(50000, ']') + "}";
        zuno::test::sendAt(Target::get().url(), apiKey, "/rest/v1/rpc/sync_push", body);
        bystander();
    });
}

BENCHMARK(chunkedFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(headerFlood)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(slowClients)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(largePush)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(acceptedPush)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(twinMerges)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(poolStarvation)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(codesAmongMillions)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(deepNesting)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
