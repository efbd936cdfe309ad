#pragma once

// The caption of a person's title on a tile (the person page's grid, the detail page's "more
// with" rails): the credited roles in the interface language, then the year.

#include <string>

#include "data/catalog/metadata_records.h"
#include "ui/strings/strings.h"

namespace zuno {

// The roles split at ", ", each translated by `S.crewRole`, joined again and isolated from the
// text around them; then the year when known; the two joined with " · ". Empty with neither.
std::string creditCaption(const PersonCredit& credit, const Strings& S = currentStrings());

}  // namespace zuno
