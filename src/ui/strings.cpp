/*
 * Serves one constant English table; as a namespace-scope object, it must not be read from another
 * file's static initialisers.
 */
#include "ui/strings.h"

namespace zuno {

namespace {

const Strings english{
    .storageFailed = "Could not open ZUNO's storage on this computer. Check that the disk is not "
                     "full, then restart ZUNO.",
};

}  // namespace

const Strings& currentStrings() { return english; }

}  // namespace zuno
