#include <cstdio>

#include "commands.h"

namespace zuno::tool {

int runXtreamFile(const std::vector<std::string>&) {
    std::fputs("not available yet\n", stderr);
    return 2;
}

}  // namespace zuno::tool
