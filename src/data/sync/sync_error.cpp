/*
 * Gives each error kind its enumerator's spelling; a value outside the enumeration matches no case
 * and reads as "server", the same name as the general refusal.
 */
#include "data/sync/sync_error.h"

namespace zuno {

std::string_view syncErrorKindName(SyncErrorKind kind) {
    switch (kind) {
        case SyncErrorKind::offline: return "offline";
        case SyncErrorKind::auth: return "auth";
        case SyncErrorKind::code: return "code";
        case SyncErrorKind::keyChanged: return "keyChanged";
        case SyncErrorKind::server: return "server";
        case SyncErrorKind::config: return "config";
        case SyncErrorKind::locked: return "locked";
    }
    return "server";
}

}  // namespace zuno
