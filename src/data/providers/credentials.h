#pragma once

// A playlist login. Its values never appear in any text form: streaming it always gives
// "Credentials([redacted])".

#include <ostream>
#include <string>

namespace zuno {

struct Credentials {
    std::string username;
    std::string password;

    bool operator==(const Credentials&) const = default;
    std::string toString() const { return "Credentials([redacted])"; }
};

inline std::ostream& operator<<(std::ostream& out, const Credentials& credentials) {
    return out << credentials.toString();
}

}  // namespace zuno
