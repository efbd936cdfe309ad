#pragma once

// The one JSON module. Reading goes through simdjson: a JsonReader owns the parser buffers and
// is kept by its client for the client's lifetime, so a second 40 MB answer reuses the memory
// the first one faulted in. Writing small documents (settings, sync records, request bodies)
// uses nlohmann::json, re-exported as Json. The tolerant readers turn the loosely typed values
// that providers send (numbers as strings, strings as numbers, blanks, nulls) into text once,
// here, for every client. Runs on whichever thread owns the reader; a reader is not shared.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

namespace zuno {

// For writing small documents; never for reading provider answers.
using Json = nlohmann::json;

// A value of a parsed document tree; valid until the reader that produced it parses again.
using JsonValue = simdjson::dom::element;
using JsonObject = simdjson::dom::object;
using JsonArray = simdjson::dom::array;

// Text that is not one JSON document, or a value of the wrong shape ("Expected object"). Its
// message is for diagnostics; clients map it to their own user-visible failure.
class JsonFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The top-level array of a document cut between its elements into batches of about
// `batchBytes` of text each (more when one element is larger). Views into the document text.
struct JsonList {
    std::size_t elementCount = 0;
    std::vector<std::string_view> batches;
};

// Only nesting and string boundaries are looked at; the batches' JSON is checked when read.
// Raises JsonFormatError "Expected array" when the document is not an array, and
// JsonFormatError when it is cut short or followed by anything but white space.
JsonList splitJsonList(std::string_view text, std::size_t batchBytes = 1 << 20);

class JsonReader {
public:
    JsonReader() = default;
    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // Parses a whole document into a tree (the text is copied into the reader's padded buffer).
    // Malformed UTF-8 is repaired, each bad sequence reading as U+FFFD, rather than rejected.
    // Raises JsonFormatError when the text is not exactly one JSON document.
    JsonValue parse(std::string_view text);

    // Starts one forward pass over a document without building a tree, for answers too large
    // for one. `text` is read in place: its capacity grows by simdjson's padding (no copy when
    // there is room) and it must stay alive and unchanged until the pass is over. Structural
    // errors surface while iterating; the caller checks `atEnd` once it has read everything.
    // Raises JsonFormatError for empty text and unterminated strings.
    simdjson::ondemand::document& iterate(std::string& text);

    // Calls `element` with each element of `list`, in order, parsing one batch at a time, so
    // the parser's memory follows the batch size, not the document: a 40 MB list costs no more
    // parser memory than a 1 MB one. A value passed to `element` is valid only during that
    // call. Raises JsonFormatError for malformed JSON, possibly after some elements were passed.
    void forEachElement(const JsonList& list, const std::function<void(simdjson::ondemand::value)>& element);

private:
    void iterateBatch(std::string_view elements, const std::function<void(simdjson::ondemand::value)>& element);

    simdjson::dom::parser tree_;
    simdjson::ondemand::parser stream_;
    simdjson::ondemand::document document_;
    // The repaired copy of the last iterated text when it was not valid UTF-8.
    std::string repaired_;
    // "[" + one batch of elements + "]", with simdjson's padding.
    std::string batch_;
};

// The tolerant text of `object[key]`: none when `object` is not an object or the value is
// missing, null, an object or an array; numbers in their shortest form, a whole finite
// floating-point number as an integer (12.0 reads "12"); true/false as "true"/"false". A text
// that is blank after trimming is none; otherwise the untrimmed text. A repeated key counts
// with its last value.
std::optional<std::string> jsonText(JsonValue object, std::string_view key);

// A 32-bit integer written in `text` (trimmed; optional sign, ASCII digits only), or none.
std::optional<int> toInt(std::optional<std::string_view> text);

// The value as an object or array, or JsonFormatError "Expected object" / "Expected array".
JsonObject asObject(JsonValue value);
JsonArray asArray(JsonValue value);

// `object[key]` when `object` is an object holding that key (the last one when the key is
// repeated), else none.
std::optional<JsonValue> member(JsonValue object, std::string_view key);

// Reads chosen fields of on-demand objects, one pass over each object's fields whatever their
// order; a key given twice keeps its last value. Field values follow the jsonText rules. Meant
// to be reused for every object of a list, so reading allocates nothing.
class JsonFields {
public:
    // `keys` must outlive the reader (string literals in practice); index i names keys[i].
    explicit JsonFields(std::vector<std::string_view> keys);

    // Consumes `object`. Raises JsonFormatError when its JSON is malformed. The texts stay
    // valid until the next read or the end of the document pass.
    void read(simdjson::ondemand::object& object);

    std::optional<std::string_view> text(std::size_t index) const;

private:
    struct Slot {
        std::uint32_t generation = 0;  // the slot holds a value of the current read when equal
        std::string_view text;
        std::array<char, 40> number{};  // the text of a number, when it had to be formatted
    };

    int indexOf(std::string_view key) const;
    void store(std::size_t index, simdjson::ondemand::value value);

    static constexpr std::size_t maxKeyLength = 32;

    std::vector<std::string_view> keys_;
    // The indexes of the keys of each length, so a key read is compared with few candidates;
    // longer keys share the last entry.
    std::array<std::vector<std::uint8_t>, maxKeyLength + 1> byLength_;
    std::vector<Slot> slots_;
    std::uint32_t generation_ = 0;
};

}  // namespace zuno
