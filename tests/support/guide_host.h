#pragma once

// GuideHost: a loopback host of XMLTV guide files for tests, on the fake provider's server (so
// it has the same fault switches and request log). A guide can be served as plain XML, as a
// ".xml.gz" file without any Content-Encoding (how most guide hosts serve them), or as XML with
// "Content-Encoding: gzip" whatever the client asked for; and slowly, truncated, or failing
// with a status. Everything here may be called while the server threads serve.
//
//   GuideHost host;
//   std::string url = host.serve("/epg.xml.gz", xml, GuideHost::Encoding::gzipFile);
//   host.slow("/epg.xml.gz", 4096, std::chrono::milliseconds(20));

#include <chrono>
#include <cstddef>
#include <string>

#include "support/fake_provider.h"

namespace zuno::test {

class GuideHost {
public:
    enum class Encoding {
        plain,         // the XML as it is
        gzipFile,      // the gzip bytes of the XML as the body, no Content-Encoding
        gzipTransfer,  // the XML with "Content-Encoding: gzip"
    };

    explicit GuideHost(std::string host = "127.0.0.1") : provider_(std::move(host)) {}

    // Serves `xml` at `path` (replacing what was there) and returns its full URL.
    std::string serve(const std::string& path, const std::string& xml, Encoding encoding = Encoding::plain);

    // Faults of one path, until clearFaults(); of several set for one path the first applies
    // (a gzipTransfer guide counts as one).
    void slow(const std::string& path, std::size_t pieceBytes, std::chrono::milliseconds interval);
    void truncate(const std::string& path, std::size_t sentBytes);
    void fail(const std::string& path, int status);
    void clearFaults() { provider_.clearFaults(); }

    std::string url(const std::string& path) const { return provider_.url(path); }
    std::size_t requestCount(const std::string& path) { return provider_.server().requestCount(path); }
    // The provider underneath, for an Xtream account's "xmltv.php" next to its player API.
    FakeProvider& provider() noexcept { return provider_; }

private:
    FakeProvider provider_;
};

}  // namespace zuno::test
