#include "base/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/text.h"

namespace zuno {

namespace {

constexpr std::string_view trueText = "true";
constexpr std::string_view falseText = "false";

[[noreturn]] void raiseMalformed(simdjson::error_code error) {
    throw JsonFormatError(std::string("Invalid JSON: ") + simdjson::error_message(error));
}

// Integers below 2^63 in magnitude print as integers; 9.2e18 keeps the conversion exact.
constexpr double wholeNumberLimit = 9.2e18;

// The text form of a number as jsonText gives it: a whole finite value as an integer, any
// other in its shortest round-trip form. Writes into `buffer` and returns the written part.
template <std::size_t N>
std::string_view formatDouble(double value, std::array<char, N>& buffer) {
    std::to_chars_result result;
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < wholeNumberLimit) {
        result = std::to_chars(buffer.data(), buffer.data() + N, static_cast<long long>(value));
    } else {
        result = std::to_chars(buffer.data(), buffer.data() + N, value);
    }
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

template <std::size_t N, typename Integer>
std::string_view formatInteger(Integer value, std::array<char, N>& buffer) {
    auto result = std::to_chars(buffer.data(), buffer.data() + N, value);
    return {buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())};
}

// Blank after trimming; the ASCII test settles nearly every provider text without decoding.
bool blank(std::string_view text) {
    if (text.empty()) return true;
    const auto first = static_cast<unsigned char>(text.front());
    if (first > 0x20 && first < 0x80) return false;
    return text::isBlank(text);
}

// The raw text of a key whose bytes need no unescaping, or none when it holds an escape.
// `raw` points just past the opening quote; stage 1 guarantees a closing quote follows.
std::optional<std::string_view> plainKey(const char* raw) {
    const char* end = raw;
    while (*end != '"') {
        if (*end == '\\') return std::nullopt;
        ++end;
    }
    return std::string_view(raw, static_cast<std::size_t>(end - raw));
}

bool jsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool allJsonSpace(const char* begin, const char* end) {
    for (; begin < end; ++begin) {
        if (!jsonSpace(*begin)) return false;
    }
    return true;
}

// The position just past the closing quote of the string opened at `open`, or null when the
// text ends first. A quote preceded by an odd run of backslashes is escaped.
const char* skipString(const char* open, const char* end) {
    const char* from = open + 1;
    while (from < end) {
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', static_cast<std::size_t>(end - from)));
        if (!quote) return nullptr;
        const char* run = quote;
        while (run > open + 1 && run[-1] == '\\') --run;
        if ((quote - run) % 2 == 0) return quote + 1;
        from = quote + 1;
    }
    return nullptr;
}

enum class NumberFit { fits, oversized, underflows, malformed };

// How a JSON number token fits: `oversized` for an integer beyond 64 bits or a value beyond the
// range of a double, `underflows` for a value too close to zero for a double (it reads as 0).
// Parsers refuse oversized numbers (and some builds of the parser underflowing ones too) like
// malformed numbers, which would cost the whole answer; an oversized number is read as its text
// instead, which no field accepts as a number, so only that field is lost. Both readers follow
// this rule, whatever the parser itself makes of such numbers.
NumberFit numberFit(std::string_view token) {
    std::size_t i = token.starts_with('-') ? 1 : 0;
    auto digitsFrom = [&token](std::size_t at) {
        std::size_t end = at;
        while (end < token.size() && token[end] >= '0' && token[end] <= '9') ++end;
        return end;
    };
    std::size_t end = digitsFrom(i);
    if (end == i || (token[i] == '0' && end > i + 1)) return NumberFit::malformed;
    bool integer = true;
    if (end < token.size() && token[end] == '.') {
        const std::size_t fraction = end + 1;
        end = digitsFrom(fraction);
        if (end == fraction) return NumberFit::malformed;
        integer = false;
    }
    if (end < token.size() && (token[end] == 'e' || token[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < token.size() && (token[exponent] == '+' || token[exponent] == '-')) ++exponent;
        end = digitsFrom(exponent);
        if (end == exponent) return NumberFit::malformed;
        integer = false;
    }
    if (end != token.size()) return NumberFit::malformed;
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (integer) {
        std::int64_t asSigned = 0;
        std::uint64_t asUnsigned = 0;
        const bool beyond = std::from_chars(first, last, asSigned).ec != std::errc() &&
                            (token.front() == '-' || std::from_chars(first, last, asUnsigned).ec != std::errc());
        return beyond ? NumberFit::oversized : NumberFit::fits;
    }
    double value = 0;
    if (std::from_chars(first, last, value).ec != std::errc::result_out_of_range) return NumberFit::fits;
    // Out of range either way: beyond the largest double, or below the smallest.
    return std::isinf(std::strtod(std::string(token).c_str(), nullptr)) ? NumberFit::oversized : NumberFit::underflows;
}

// The text of a number token under the rule above, read from the token as written, or none when
// the token is not a number.
std::optional<std::string_view> numberText(std::string_view token, std::array<char, 40>& buffer) {
    switch (numberFit(token)) {
    case NumberFit::fits: {
        double value = 0;
        std::from_chars(token.data(), token.data() + token.size(), value);
        return formatDouble(value, buffer);
    }
    case NumberFit::oversized:
        return token;
    case NumberFit::underflows:
        return formatDouble(0.0, buffer);
    case NumberFit::malformed:
        break;
    }
    return std::nullopt;
}

// The document with every oversized number outside strings turned into a string of its text,
// and every underflowing one into 0.
std::string quoteOversizedNumbers(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        std::size_t end = i + 1;
        if (c == '"') {
            while (end < text.size() && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr && text[end] != '\0') ++end;
            const std::string_view token = text.substr(i, end - i);
            const NumberFit fit = numberFit(token);
            if (fit == NumberFit::oversized) {
                out.append("\"").append(token).append("\"");
                i = end;
                continue;
            }
            if (fit == NumberFit::underflows) {
                out.append("0");
                i = end;
                continue;
            }
        }
        out.append(text.substr(i, end - i));
        i = end;
    }
    return out;
}

}  // namespace

JsonValue JsonReader::parse(std::string_view text) {
    JsonValue root;
    std::string repaired;
    auto error = tree_.parse(text.data(), text.size(), true).get(root);
    if (error == simdjson::UTF8_ERROR) {
        repaired = text::sanitizeUtf8(text);
        text = repaired;
        error = tree_.parse(text.data(), text.size(), true).get(root);
    }
    if (error == simdjson::NUMBER_ERROR) {
        std::string quoted = quoteOversizedNumbers(text);
        if (quoted.size() != text.size()) {
            repaired = std::move(quoted);
            error = tree_.parse(repaired.data(), repaired.size(), true).get(root);
        }
    }
    if (error) raiseMalformed(error);
    return root;
}

simdjson::ondemand::document& JsonReader::iterate(std::string& text) {
    auto start = [this](std::string& buffer) {
        if (buffer.capacity() - buffer.size() < simdjson::SIMDJSON_PADDING) {
            buffer.reserve(buffer.size() + simdjson::SIMDJSON_PADDING);
        }
        return stream_.iterate(simdjson::padded_string_view(buffer.data(), buffer.size(), buffer.capacity()))
            .get(document_);
    };
    repaired_.clear();
    auto error = start(text);
    if (error == simdjson::UTF8_ERROR) {
        repaired_ = text::sanitizeUtf8(text);
        error = start(repaired_);
    }
    if (error) raiseMalformed(error);
    return document_;
}

JsonList splitJsonList(std::string_view text, std::size_t batchBytes) {
    JsonList list;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && jsonSpace(*p)) ++p;
    if (p == end) throw JsonFormatError("Invalid JSON: empty document");
    if (*p != '[') throw JsonFormatError("Expected array");
    const char* batchStart = ++p;
    std::size_t commas = 0;
    std::size_t depth = 1;
    while (true) {
        if (p >= end) throw JsonFormatError("Invalid JSON: the document ends inside the array");
        switch (*p) {
        case '"':
            p = skipString(p, end);
            if (!p) throw JsonFormatError("Invalid JSON: unterminated string");
            continue;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            if (depth == 1) {
                ++commas;
                if (static_cast<std::size_t>(p - batchStart) >= batchBytes) {
                    list.batches.emplace_back(batchStart, static_cast<std::size_t>(p - batchStart));
                    batchStart = p + 1;
                }
            }
            break;
        default:
            break;
        }
        if (depth == 0) break;
        ++p;
    }
    // `p` is at the array's closing bracket. A blank last batch is an empty array, or a comma
    // before the bracket when earlier batches were cut off.
    if (!allJsonSpace(batchStart, p)) {
        list.batches.emplace_back(batchStart, static_cast<std::size_t>(p - batchStart));
    } else if (!list.batches.empty()) {
        throw JsonFormatError("Invalid JSON: a comma before the closing bracket");
    }
    if (!allJsonSpace(p + 1, end)) throw JsonFormatError("Invalid JSON: content after the array");
    list.elementCount = list.batches.empty() ? 0 : commas + 1;
    return list;
}

void JsonReader::forEachElement(const JsonList& list,
                                const std::function<void(simdjson::ondemand::value)>& element) {
    for (std::string_view batch : list.batches) iterateBatch(batch, element);
}

void JsonReader::iterateBatch(std::string_view elements,
                              const std::function<void(simdjson::ondemand::value)>& element) {
    batch_.clear();
    batch_.reserve(elements.size() + 2 + simdjson::SIMDJSON_PADDING);
    batch_ += '[';
    batch_ += elements;
    batch_ += ']';
    auto& document = iterate(batch_);
    simdjson::ondemand::array array;
    if (auto error = document.get_array().get(array)) raiseMalformed(error);
    for (auto item : array) {
        simdjson::ondemand::value value;
        if (auto error = std::move(item).get(value)) raiseMalformed(error);
        element(value);
    }
}

std::optional<std::string> jsonText(JsonValue object, std::string_view key) {
    const auto value = member(object, key);
    if (!value) return std::nullopt;
    std::array<char, 40> buffer{};
    std::string_view text;
    switch (value->type()) {
    case simdjson::dom::element_type::STRING:
        text = value->get_string().value_unsafe();
        break;
    case simdjson::dom::element_type::INT64:
        text = formatInteger(value->get_int64().value_unsafe(), buffer);
        break;
    case simdjson::dom::element_type::UINT64:
        text = formatInteger(value->get_uint64().value_unsafe(), buffer);
        break;
    case simdjson::dom::element_type::DOUBLE:
        text = formatDouble(value->get_double().value_unsafe(), buffer);
        break;
    case simdjson::dom::element_type::BOOL:
        text = value->get_bool().value_unsafe() ? trueText : falseText;
        break;
    default:
        return std::nullopt;
    }
    if (blank(text)) return std::nullopt;
    return std::string(text);
}

std::optional<int> toInt(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    std::string_view digits = text::trim(*text);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    long long magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > 2147483648LL) return std::nullopt;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int>(value);
}

JsonObject asObject(JsonValue value) {
    JsonObject object;
    if (value.get_object().get(object)) throw JsonFormatError("Expected object");
    return object;
}

JsonArray asArray(JsonValue value) {
    JsonArray array;
    if (value.get_array().get(array)) throw JsonFormatError("Expected array");
    return array;
}

std::optional<JsonValue> member(JsonValue object, std::string_view key) {
    JsonObject members;
    if (object.get_object().get(members)) return std::nullopt;
    // The last of repeated keys, as JsonFields reads them (at_key would give the first).
    std::optional<JsonValue> found;
    for (const auto field : members) {
        if (field.key == key) found = field.value;
    }
    return found;
}

JsonFields::JsonFields(std::vector<std::string_view> keys) : keys_(std::move(keys)), slots_(keys_.size()) {
    if (keys_.size() > 255) throw std::invalid_argument("JsonFields reads at most 255 keys");
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        byLength_[std::min(keys_[i].size(), maxKeyLength)].push_back(static_cast<std::uint8_t>(i));
    }
}

int JsonFields::indexOf(std::string_view key) const {
    for (const std::uint8_t i : byLength_[std::min(key.size(), maxKeyLength)]) {
        const std::string_view candidate = keys_[i];
        if (candidate.size() == key.size() && candidate.front() == key.front() &&
            std::memcmp(candidate.data(), key.data(), key.size()) == 0) {
            return i;
        }
    }
    return -1;
}

void JsonFields::read(simdjson::ondemand::object& object) {
    if (++generation_ == 0) {
        for (Slot& slot : slots_) slot.generation = 0;
        generation_ = 1;
    }
    for (auto member : object) {
        simdjson::ondemand::field field;
        if (auto error = std::move(member).get(field)) raiseMalformed(error);
        std::string_view key;
        if (auto plain = plainKey(field.key().raw())) {
            key = *plain;
        } else if (auto error = field.unescaped_key().get(key)) {
            raiseMalformed(error);
        }
        if (key.empty()) continue;
        const int index = indexOf(key);
        if (index >= 0) store(static_cast<std::size_t>(index), field.value());
        // Values of other keys are skipped when the loop moves on.
    }
}

void JsonFields::store(std::size_t index, simdjson::ondemand::value value) {
    Slot& slot = slots_[index];
    slot.generation = 0;
    simdjson::ondemand::json_type type;
    if (auto error = value.type().get(type)) raiseMalformed(error);
    std::string_view text;
    switch (type) {
    case simdjson::ondemand::json_type::string:
        if (auto error = value.get_string().get(text)) raiseMalformed(error);
        break;
    case simdjson::ondemand::json_type::boolean: {
        bool flag = false;
        if (auto error = value.get_bool().get(flag)) raiseMalformed(error);
        text = flag ? trueText : falseText;
        break;
    }
    case simdjson::ondemand::json_type::number: {
        simdjson::ondemand::number number;
        if (auto error = value.get_number().get(number); error == simdjson::NUMBER_ERROR) {
            // A number the parser refuses reads by the rule of numberFit, as in the tree reader.
            const auto read = numberText(text::trimRight(value.raw_json_token()), slot.number);
            if (!read) raiseMalformed(error);
            text = *read;
            break;
        } else if (error) {
            raiseMalformed(error);
        }
        switch (number.get_number_type()) {
        case simdjson::ondemand::number_type::signed_integer:
            text = formatInteger(number.get_int64(), slot.number);
            break;
        case simdjson::ondemand::number_type::unsigned_integer:
            text = formatInteger(number.get_uint64(), slot.number);
            break;
        case simdjson::ondemand::number_type::floating_point_number:
            // This simdjson's get_number() reads a decimal of more than 19 significant digits
            // as 0, so the value is read from the token as written, as the tree reader does.
            if (const auto read = numberText(text::trimRight(value.raw_json_token()), slot.number)) {
                text = *read;
            } else {
                text = formatDouble(number.get_double(), slot.number);
            }
            break;
        }
        break;
    }
    default:
        return;  // null, objects and arrays read as none
    }
    if (blank(text)) return;
    slot.text = text;
    slot.generation = generation_;
}

std::optional<std::string_view> JsonFields::text(std::size_t index) const {
    const Slot& slot = slots_[index];
    if (slot.generation != generation_) return std::nullopt;
    return slot.text;
}

}  // namespace zuno
