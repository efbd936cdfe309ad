#pragma once

// gatedGet: one GET to a provider through the request gate, the way every provider client sends
// its requests. It refuses anything but an absolute http(s) URL before the transport sees it,
// refuses redirects to another server unless the caller allows them, and turns statuses of 400
// and more into ProviderException. Runs on the main loop.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/http.h"
#include "base/task.h"
#include "data/providers/gate/request_gate.h"
#include "data/records/error_text.h"
#include "data/records/user_message.h"

namespace zuno {

// What gatedGet raises for a URL that is not an absolute http(s) URL with a host.
inline constexpr ErrorText incompleteUrlText = errorText::completeUrl;

// The limits of every provider read, beside the caller's time-out for the whole request: a
// server that accepts and never answers, or stops sending half-way, costs seconds; an answer
// collected whole may be about three times the largest real catalog (a list of 100 000 titles is
// about 45 MB). Streamed bodies are bounded by their consumers (playlists, guides).
inline constexpr std::chrono::seconds providerFirstByteTimeout{30};
inline constexpr std::chrono::seconds providerStallTimeout{20};
inline constexpr std::size_t providerCollectedBodyLimit = 128 * 1024 * 1024;

// Sets each of those limits that `request` does not set itself.
void boundProviderRequest(HttpRequest& request);

// Returns only responses with a status below 400. `crossServerText` is the message raised when
// the request ends on another host or scheme while `allowRedirects` is false. `gate` must
// outlive the returned task. The host's turn is taken when gatedGet is called.
//
// From a coroutine, pass the request as a named variable (std::move(request)), never as a
// braced temporary inside the co_await expression: GCC 12 relocates such aggregate temporaries
// bytewise, and the strings in them are then freed twice.
Task<HttpResponse> gatedGet(ProviderRequestGate& gate, HttpCall transport, HttpRequest request,
                            UserMessage crossServerText, bool allowRedirects = false);

}  // namespace zuno
