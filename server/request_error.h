#pragma once

// A refused request: the HTTP status and the JSON error body {"code", "message"} the client
// gets. Raised by handlers; its texts are the service's own, never SQL or a secret.

#include <stdexcept>
#include <string>

namespace zuno::server {

class RequestError : public std::runtime_error {
public:
    RequestError(int status, std::string code, const std::string& message)
        : std::runtime_error(message), status_(status), code_(std::move(code)) {}
    int status() const noexcept { return status_; }
    const std::string& code() const noexcept { return code_; }

private:
    int status_;
    std::string code_;
};

}  // namespace zuno::server
