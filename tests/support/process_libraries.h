#pragma once

// Which shared libraries are in this process, as the dynamic loader lists them. Header-only, so
// that the benchmark's GTK module can use it without linking anything of ours.

#include <link.h>

#include <cstddef>
#include <cstring>

namespace zuno::test {

// Whether a library whose path contains `name` (such as "libmpv.so") is loaded.
inline bool libraryInProcess(const char* name) {
    struct Search {
        const char* name;
        bool found;
    } search{name, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, search->name) != nullptr) search->found = true;
            return 0;
        },
        &search);
    return search.found;
}

}  // namespace zuno::test
