#pragma once

// Messages arrive from the data layer with the key of their string-table entry (it cannot reach
// the tables, which sit above it), or, where only a stored text survives, in English; the
// interface shows them in the current language through this one mapping.

#include <string>
#include <string_view>

#include "data/records/user_message.h"

namespace zuno {

// The entry `message.key` of the current table, made with the message's numbers; the English
// text when the key is empty, unknown or lacks its numbers.
std::string localizeUserMessage(const UserMessage& message);

// `message` in the current language when it is one of the English texts of the string table
// that the data layer raises (err... entries, the parameterised ones included, with their
// numbers carried over, and sync's pairing and availability notices);
// any other text comes back unchanged.
std::string localizeMessage(std::string_view message);

}  // namespace zuno
