#pragma once

// Messages arrive from the data layer and the model with the key of their string-table entry (they
// cannot reach the tables, which sit above them); the interface shows them in the current
// language through this one mapping.

#include <string>
#include <string_view>

#include "data/records/user_message.h"

namespace zuno {

// The entry `message.key` of the current table, made with the message's numbers; the English
// text when the key is empty, unknown or lacks its numbers.
std::string localizeUserMessage(const UserMessage& message);

}  // namespace zuno
