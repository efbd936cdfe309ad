/*
 * Turns guide texts and fault requests into settings of the fake provider, keyed by path: serve()
 * stores the body and returns its URL, and the other methods add a fault to that path.
 */
#include "support/guide_host.h"

namespace zuno::test {

std::string GuideHost::serve(const std::string& path, const std::string& xml, Encoding encoding) {
    switch (encoding) {
        case Encoding::plain:
            provider_.setBody(path, xml, "application/xml");
            break;
        case Encoding::gzipFile:
            provider_.setBody(path, FakeProvider::gzip(xml), "application/gzip");
            break;
        // The body stays plain XML here and the compression is armed as a fault, so it comes ahead
        // of a slow() or truncate() set afterwards.
        case Encoding::gzipTransfer:
            provider_.setBody(path, xml, "application/xml");
            provider_.failPath(path, Fault::gzipped());
            break;
    }
    return provider_.url(path);
}

void GuideHost::slow(const std::string& path, std::size_t pieceBytes, std::chrono::milliseconds interval) {
    provider_.failPath(path, Fault::slow(pieceBytes, interval));
}

void GuideHost::truncate(const std::string& path, std::size_t sentBytes) {
    provider_.failPath(path, Fault::truncated(sentBytes));
}

void GuideHost::fail(const std::string& path, int status) { provider_.failPath(path, Fault::httpStatus(status)); }

}  // namespace zuno::test
