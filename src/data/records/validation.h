#pragma once

// A rejected user input. Its message is already user-visible text in the interface language.

#include <stdexcept>
#include <string>
#include <string_view>

namespace zuno {

class ValidationError : public std::runtime_error {
public:
    explicit ValidationError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Raises ValidationError(message) when `condition` is false.
inline void check(bool condition, std::string_view message) {
    if (!condition) throw ValidationError(std::string(message));
}

}  // namespace zuno
