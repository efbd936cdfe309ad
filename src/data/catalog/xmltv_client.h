#pragma once

// XmlTvClient: downloads a playlist's programme guide through the request gate and parses it
// while it arrives, so the guide is never held whole. Xtream accounts have theirs at
// "xmltv.php"; M3U playlists name guide URLs of any host, which may serve a gzip file with or
// without a Content-Encoding. Every failure leaves it as a ProviderException, or as the
// parser's XmlTvFormatError. Runs on the main loop; the body is read on a thread of its own
// (XmlTvPipeline), so the loop only copies its bytes.

#include <string>
#include <vector>

#include "base/http.h"
#include "base/task.h"
#include "data/providers/credentials.h"
#include "data/records/catalog.h"

namespace zuno {

class ProviderRequestGate;

class XmlTvClient {
public:
    // The whole guide of an Xtream account may take this long.
    static constexpr std::chrono::seconds xtreamTimeout{120};
    // The whole body of a guide URL must arrive within this.
    static constexpr std::chrono::seconds urlTimeout{300};

    // `gate` must outlive the client, and the client every task it returned.
    XmlTvClient(ProviderRequestGate& gate, HttpCall transport);

    // The account's guide at baseUrl + "xmltv.php?username=..&password=..", with the window
    // centred on `nowMs`. Redirects to another server are refused ("The guide redirected to a
    // different server. ..."); a status other than 2xx below 400 raises "The provider guide is
    // unavailable.", one of 400 or more the gate's failure.
    Task<std::vector<Programme>> download(std::string playlistId, std::string baseUrl, Credentials credentials,
                                          long long nowMs);

    // The guide at `url` (any http(s) host), redirects followed, gzip undone by its magic bytes.
    // Raises "The provider guide is unavailable." for a URL that is not http(s) with a host and
    // for a status outside 2xx; time-outs and connection failures as the gate maps them.
    Task<std::vector<Programme>> downloadFrom(std::string playlistId, std::string url, long long nowMs);

private:
    ProviderRequestGate& gate_;
    HttpCall transport_;
};

}  // namespace zuno
