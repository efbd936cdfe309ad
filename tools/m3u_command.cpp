#include <cstdio>

#include "commands.h"

namespace zuno::tool {

int runM3u(const std::vector<std::string>&) {
    std::fputs("not available yet\n", stderr);
    return 2;
}

}  // namespace zuno::tool
