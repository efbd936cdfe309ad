#include "log_line.h"

#include <mutex>
#include <string>

#include <unistd.h>

namespace zuno::server {

void logLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    // One write per line, and one writer at a time, so no line is split by another's.
    static std::mutex writing;
    std::lock_guard lock(writing);
    for (std::size_t done = 0; done < text.size();) {
        ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace zuno::server
