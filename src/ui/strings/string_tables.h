#pragma once

// The nine tables, one per file (strings_<code>.cpp). Each is built on first use and lives until
// the process ends. Private to the string tables: everyone else goes through stringTable().

#include "ui/strings/strings.h"

namespace zuno {

const Strings& englishStrings();
const Strings& arabicStrings();
const Strings& germanStrings();
const Strings& frenchStrings();
const Strings& spanishStrings();
const Strings& italianStrings();
const Strings& portugueseStrings();
const Strings& russianStrings();
const Strings& greekStrings();

}  // namespace zuno
