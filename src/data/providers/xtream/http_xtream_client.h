#pragma once

// HttpXtreamClient: the ProviderClient of Xtream accounts. It checks an account, fetches a
// library's categories and titles, and one title's details from the provider's player API,
// every request through the shared request gate and transport; XtreamDecoder turns the answers
// into rows. Every failure leaves it as a ProviderException. Runs on the main loop.

#include <memory>
#include <optional>
#include <string>

#include "base/http.h"
#include "base/task.h"
#include "base/worker_thread.h"
#include "data/providers/provider_client.h"

namespace zuno {

class ProviderRequestGate;
class XtreamDecoder;

class HttpXtreamClient final : public ProviderClient {
public:
    // `gate` must outlive the client, and the client every task it returned.
    HttpXtreamClient(ProviderRequestGate& gate, HttpCall transport);
    ~HttpXtreamClient() override;
    HttpXtreamClient(const HttpXtreamClient&) = delete;
    HttpXtreamClient& operator=(const HttpXtreamClient&) = delete;

    Task<void> validate(std::string baseUrl, Credentials credentials,
                        std::optional<std::string> key = std::nullopt) override;
    Task<LibrarySnapshot> library(std::string playlistId, std::string baseUrl, Credentials credentials,
                                  Library library) override;
    Task<DetailSnapshot> details(std::string baseUrl, Credentials credentials, ItemRow item) override;

private:
    // The optional named arguments of a player API request.
    struct Arguments {
        std::optional<std::string> action = std::nullopt;
        std::optional<std::string> vodId = std::nullopt;
        std::optional<std::string> seriesId = std::nullopt;
    };

    // One player API request through the gate; returns the answer's text for the decoder.
    Task<std::string> request(std::string baseUrl, Credentials credentials, Arguments arguments);

    Task<void> checkAccount(std::string baseUrl, Credentials credentials);
    Task<LibrarySnapshot> fetchLibrary(std::string playlistId, std::string baseUrl, Credentials credentials,
                                       Library library);
    Task<DetailSnapshot> fetchDetails(std::string baseUrl, Credentials credentials, ItemRow item);

    ProviderRequestGate& gate_;
    HttpCall transport_;
    std::unique_ptr<XtreamDecoder> decoder_;
    // Titles answers (tens of MB, a few hundred ms to decode) are decoded off the main loop by
    // their own decoder, used only on this worker; the small answers stay with `decoder_`.
    std::unique_ptr<XtreamDecoder> titlesDecoder_;
    WorkerThread decoding_;  // after the decoders: finishes its jobs before they go away
};

}  // namespace zuno
