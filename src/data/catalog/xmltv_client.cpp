/*
 * Fetches a programme guide and hands each arriving piece to an XmlTvPipeline, whose finish()
 * yields the programmes. An account's guide goes through gatedGet as decoded text, while a free
 * guide URL runs fetchGuide inside gate_.execute and delivers raw bytes. In both, the pipeline's
 * hasRoom() answers the transport's canReceive, and the status is checked before finish() is
 * awaited.
 */
#include "data/catalog/xmltv_client.h"

#include <memory>
#include <utility>

#include "base/url.h"
#include "data/catalog/xmltv_pipeline.h"
#include "data/providers/gate/gated_get.h"
#include "data/providers/gate/request_gate.h"
#include "data/providers/provider_exception.h"
#include "data/records/error_text.h"

namespace zuno {

namespace {

bool isSuccess(int status) { return status >= 200 && status <= 299; }

[[noreturn]] void raiseUnavailable() { throw ProviderException(errorText::guideUnavailable); }

// One guide URL inside the host's turn of the gate.
Task<std::vector<Programme>> fetchGuide(HttpCall transport, std::string playlistId, std::string url, long long nowMs) {
    // Shared between this coroutine and the callbacks, which move away with the request: either
    // side may let go first.
    auto reader = std::make_shared<XmlTvPipeline>(std::move(playlistId), nowMs, XmlTvPipeline::Input::body);
    HttpRequest request;
    request.url = std::move(url);
    request.timeout = XmlTvClient::urlTimeout;
    // Raw bytes: a gzip file must reach the sniffer as it is, not decoded as text.
    request.onBytes = [reader](std::string_view bytes) { reader->push(bytes); };
    request.canReceive = [reader] { return reader->hasRoom(); };
    request.onHead = [](int status, const std::map<std::string, std::string>&) { return isSuccess(status); };
    boundProviderRequest(request);
    const HttpResponse response = co_await transport(std::move(request));
    // Must come before finish(): a 404 would otherwise be reported as whatever the parser makes of
    // a missing guide.
    if (!isSuccess(response.statusCode)) raiseUnavailable();
    co_return co_await reader->finish();
}

}  // namespace

XmlTvClient::XmlTvClient(ProviderRequestGate& gate, HttpCall transport)
    : gate_(gate), transport_(std::move(transport)) {}

Task<std::vector<Programme>> XmlTvClient::download(std::string playlistId, std::string baseUrl,
                                                   Credentials credentials, long long nowMs) {
    auto parser = std::make_shared<XmlTvPipeline>(std::move(playlistId), nowMs, XmlTvPipeline::Input::text);
    HttpRequest request;
    // The base is joined as it stands, so it must already end in a slash.
    request.url = withQuery(baseUrl + "xmltv.php", {{"username", credentials.username},
                                                    {"password", credentials.password}});
    request.timeout = xtreamTimeout;
    // Input::text belongs with onChunk as Input::body does with onBytes; change them together.
    request.onChunk = [parser](std::string_view piece) { parser->push(piece); };
    request.canReceive = [parser] { return parser->hasRoom(); };
    UserMessage crossServer(errorText::guideRedirect);
    const HttpResponse response = co_await gatedGet(gate_, transport_, std::move(request), std::move(crossServer));
    if (!isSuccess(response.statusCode)) raiseUnavailable();
    co_return co_await parser->finish();
}

Task<std::vector<Programme>> XmlTvClient::downloadFrom(std::string playlistId, std::string url, long long nowMs) {
    const std::optional<HttpUrl> parsed = parseHttpUrl(url);
    if (!parsed) raiseUnavailable();
    // The action owns its values and fetchGuide takes copies of them, so the running coroutine
    // never refers back into the lambda, and a repeated call would start with a fresh pipeline.
    auto action = [transport = transport_, playlistId = std::move(playlistId), url = std::move(url), nowMs] {
        return fetchGuide(transport, playlistId, url, nowMs);
    };
    co_return co_await gate_.execute(parsed->host, std::move(action));
}

}  // namespace zuno
