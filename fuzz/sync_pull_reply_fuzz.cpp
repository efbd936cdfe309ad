// Fuzz target: the reply of a pull (and of an account push) as the service might send it. Any
// JSON document must either read into a page or fail with the one "unexpected reply" SyncError;
// a page that was read must write and read back to the same records.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "data/sync/sync_error.h"
#include "data/sync/sync_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const zuno::Json reply = zuno::Json::parse(input, nullptr, false);
    if (reply.is_discarded()) return 0;
    zuno::pushMergesFromJson(reply);
    try {
        const zuno::PullReply page = zuno::pullReplyFromJson(reply);
        // The record forms are shared with pushes: what was read is written back the same way.
        zuno::RecordPush records{"v", page.progress, page.favorites, page.preferences, page.sorting, page.profileSettings};
        zuno::Json again = zuno::toJson(records);
        again["cursor"] = page.cursor;
        again["verifier"] = page.verifier ? zuno::Json(*page.verifier) : zuno::Json(nullptr);
        const zuno::PullReply reread = zuno::pullReplyFromJson(again);
        if (reread.progress != page.progress || reread.favorites != page.favorites ||
            reread.preferences != page.preferences || reread.sorting != page.sorting ||
            reread.profileSettings != page.profileSettings) {
            std::abort();
        }
    } catch (const zuno::SyncError& error) {
        if (error.kind() != zuno::SyncErrorKind::server) std::abort();
    }
    return 0;
}
