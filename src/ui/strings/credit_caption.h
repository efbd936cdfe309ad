#pragma once

// The caption under a title a person worked on (person pages and the people rows of detail
// pages): the credited roles in the interface language, then the year.

#include <string>

#include "data/catalog/metadata_records.h"

namespace zuno {

// The role split at ", ", each piece translated as a crew role, joined again and isolated;
// then the year when known; the two joined with " · ". Empty when neither is known.
std::string creditCaption(const PersonCredit& credit);

}  // namespace zuno
