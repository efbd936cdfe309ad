/*
 * Runs JSON documents through two readers: `parse`, whose tree is queried with `jsonText` and
 * `member`, and `iterate`, whose objects `JsonFields` scans for a fixed set of keys. The text
 * cases send the same document down both paths and expect one answer, so a conversion rule changed
 * in one reader has to change in the other. Long lists take a third route, where `splitJsonList`
 * cuts the text into batches and `forEachElement` hands out the elements. Input that cannot be
 * read is expected to raise JsonFormatError, which the helpers `walk` and `names` turn into false
 * or nullopt.
 */
#include "base/json.h"

#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

namespace zuno {
namespace {

// Reads every key of `keys` from the single object `document` through the on-demand reader.
std::vector<std::optional<std::string>> readFields(JsonReader& reader, std::string document,
                                                   const std::vector<std::string_view>& keys) {
    // `text(i)` answers for `keys[i]`, so the result has one entry per key in the caller's order,
    // whatever order the document uses.
    JsonFields fields(keys);
    // On-demand values refer to the text being parsed, so `document` has to stay alive and
    // unchanged until the fields have been read.
    auto& root = reader.iterate(document);
    simdjson::ondemand::object object;
    if (root.get_object().get(object)) throw JsonFormatError("Expected object");
    fields.read(object);
    std::vector<std::optional<std::string>> texts;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto text = fields.text(i);
        // Each text is copied into a string of its own, because `fields` and `document` are both
        // gone once this function returns.
        texts.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
    }
    return texts;
}

// One row of the table. `value` is pasted into a document as raw JSON, so a string carries its own
// quotes; an `expected` of nullopt means the field counts as having no text.
struct TextCase {
    const char* name;
    const char* value;  // JSON text of the value under "v"; null for a missing key
    std::optional<std::string> expected;
};

// The tree reader and the on-demand reader must agree on every case: the Xtream client reads
// lists with one and details with the other.
TEST(JsonTextTest, ReadsLooseValuesAlikeInTreeAndStream) {
    // Whole doubles lose their fraction (12.0 gives 12, 1e2 gives 100), and extra digits are
    // dropped to what a double can carry. 222E02208 lies far beyond the largest double, about
    // 1.8e308, so its source text is kept, while 222E-0080000 is too small to represent and
    // becomes 0. Strings that are empty or hold nothing but white space read as no text, yet " 12
    // " keeps its spaces.
    const std::vector<TextCase> cases = {
        {"string", R"("abc")", "abc"},
        {"string kept untrimmed", R"(" 12 ")", " 12 "},
        {"blank string", R"("  \t\n ")", std::nullopt},
        {"empty string", R"("")", std::nullopt},
        {"no-break space only", "\"\xC2\xA0\"", std::nullopt},
        {"escaped slashes", R"("http:\/\/a.example\/x.png")", "http://a.example/x.png"},
        {"unicode escape", R"("\u00e9t\u00e9")", "\xC3\xA9t\xC3\xA9"},
        {"integer", "12", "12"},
        {"negative integer", "-7", "-7"},
        {"whole double", "12.0", "12"},
        {"negative zero", "-0.0", "0"},
        {"exponent whole", "1e2", "100"},
        {"fraction", "6.4", "6.4"},
        {"negative fraction", "-0.5", "-0.5"},
        {"big unsigned", "18446744073709551615", "18446744073709551615"},
        // Numbers the parser cannot hold read as their text instead of failing the whole answer.
        {"integer beyond 64 bits", "123456789012345678901234", "123456789012345678901234"},
        {"negative beyond 64 bits", "-9223372036854775809", "-9223372036854775809"},
        {"just beyond unsigned", "18446744073709551616", "18446744073709551616"},
        {"beyond double range", "1e400", "1e400"},
        // More than 19 significant digits: read from the text as written, not as 0.
        {"twenty digits", "7.1234567890123456789", "7.123456789012345"},
        {"many digits", "3.14159265358979323846264338327950288", "3.141592653589793"},
        {"many digits below one", "0.000123456789012345678901", "0.00012345678901234567"},
        {"exponent with leading zeros", "222E02208", "222E02208"},
        {"negative exponent with leading zeros", "222E-0080000", "0"},
        {"true", "true", "true"},
        {"false", "false", "false"},
        {"null", "null", std::nullopt},
        {"object", R"({"a":1})", std::nullopt},
        {"array", "[1,2]", std::nullopt},
        {"missing", nullptr, std::nullopt},
    };
    // One reader serves every case, so state left over from an earlier document would show up as a
    // wrong answer in a later one.
    JsonReader reader;
    // The last duplicate wins in both readers. In the second document the inner "v":2 belongs to
    // another object and must not be taken for the outer key.
    for (const std::string document : {R"({"v":1,"v":"last"})", R"({"v":1,"x":{"v":2},"v":"last"})"}) {
        SCOPED_TRACE(document);
        EXPECT_EQ(jsonText(reader.parse(document), "v"), "last");
        EXPECT_EQ(readFields(reader, document, {"v"})[0], "last");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A value of 12 gives {"other":1,"v":12}; a null `value` leaves the key out altogether.
        const std::string document =
            c.value ? std::string(R"({"other":1,"v":)") + c.value + "}" : std::string(R"({"other":1})");
        EXPECT_EQ(jsonText(reader.parse(document), "v"), c.expected);
        EXPECT_EQ(readFields(reader, document, {"v"})[0], c.expected);
        // Beside an oversized number, which makes the tree reader read the document again.
        if (!c.value) continue;
        // For 6.4 this builds {"other":1e400,"v":6.4}. The answer must still be 6.4, so the
        // handling of the oversized number may not change how its neighbours are converted.
        const std::string beside = std::string(R"({"other":1e400,"v":)") + c.value + "}";
        EXPECT_EQ(jsonText(reader.parse(beside), "v"), c.expected);
        EXPECT_EQ(readFields(reader, beside, {"v"})[0], c.expected);
    }
}

// Looking up a key in a document that is valid but not an object gives nothing instead of raising.
// Callers that need an object have to ask for it with `asObject`.
TEST(JsonTextTest, NonObjectsHaveNoFields) {
    JsonReader reader;
    for (const char* document : {"[1,2]", R"("v")", "3", "null"}) {
        SCOPED_TRACE(document);
        EXPECT_EQ(jsonText(reader.parse(document), "v"), std::nullopt);
        EXPECT_EQ(member(reader.parse(document), "v"), std::nullopt);
    }
}

// Surrounding spaces, a sign and leading zeros are accepted, but everything else must be decimal
// digits, which rules out 1.0, 1e3 and 0x10. Values outside the range give nullopt instead of
// wrapping: 2147483647 passes and 2147483648, one more, does not.
TEST(JsonTextTest, ToIntAcceptsOnly32BitIntegers) {
    const std::vector<std::pair<std::optional<std::string>, std::optional<int>>> cases = {
        {std::nullopt, std::nullopt},
        {"12", 12},
        {" -7 ", -7},
        {"+3", 3},
        {"05", 5},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"\xD9\xA3", std::nullopt},  // an Arabic-Indic digit is not an ASCII digit
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.value_or("<none>"));
        EXPECT_EQ(toInt(input ? std::optional<std::string_view>(*input) : std::nullopt), expected);
    }
}

TEST(JsonShapeTest, WrongShapesRaiseFormatErrors) {
    JsonReader reader;
    EXPECT_NO_THROW(asObject(reader.parse(R"({"a":1})")));
    EXPECT_NO_THROW(asArray(reader.parse("[]")));
    // Caught by hand because the message is compared too. FAIL returns from the test, so a call
    // that does not throw cannot pass unnoticed.
    try {
        asObject(reader.parse("[]"));
        FAIL() << "array accepted as object";
    } catch (const JsonFormatError& error) {
        EXPECT_STREQ(error.what(), "Expected object");
    }
    try {
        asArray(reader.parse(R"({"a":[]})"));
        FAIL() << "object accepted as array";
    } catch (const JsonFormatError& error) {
        EXPECT_STREQ(error.what(), "Expected array");
    }
}

TEST(JsonReaderTest, RejectsWhatIsNotOneDocument) {
    // An oversized integer is acceptable by itself, so the last row makes sure that the second
    // reading it causes still rejects the malformed `1.` next to it.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"white space", "  \n"},
        {"html", "<html><body>Not Found</body></html>"},
        {"trailing garbage", R"({"a":1} x)"},
        {"two documents", "{} {}"},
        {"truncated object", R"({"a":1,"b":)"},
        {"truncated array", R"([{"a":1},{"b":2})"},
        {"unterminated string", R"({"a":"abc)"},
        {"too deep", std::string(5000, '[') + std::string(5000, ']')},
        {"leading zero", R"({"a":01})"},
        {"malformed number beside an oversized one", R"({"a":123456789012345678901234,"b":1.})"},
    };
    JsonReader reader;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(reader.parse(text), JsonFormatError);
    }
    // The on-demand reader checks a number when its value is read, so these go through
    // `readFields`, which asks for "v", and not through `iterate` alone.
    for (const char* text : {R"({"v":01})", R"({"v":1.})", R"({"v":-})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(readFields(reader, text, {"v"}), JsonFormatError);
    }
}

TEST(JsonReaderTest, RepairsInvalidUtf8InsteadOfRejecting) {
    // E9 starts a sequence that the following space cuts short, and FF and FE never occur in
    // UTF-8. Each of the three bytes becomes one U+FFFD, written EF BF BD, and the "id" behind
    // them still reads normally.
    const std::string document = "{\"name\":\"caf\xE9 \xFF\xFE\",\"id\":1}";
    const std::string replaced = "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD";
    JsonReader reader;
    EXPECT_EQ(jsonText(reader.parse(document), "name"), replaced);
    EXPECT_EQ(readFields(reader, document, {"name", "id"}),
              (std::vector<std::optional<std::string>>{replaced, "1"}));
}

TEST(JsonReaderTest, IteratesInPlaceWhenThereIsRoom) {
    std::string document = R"({"a":"x"})";
    // simdjson needs spare bytes behind the text it parses. With that capacity already reserved
    // `iterate` has no need to reallocate, which the unchanged data pointer confirms.
    document.reserve(document.size() + 256);
    const char* before = document.data();
    JsonReader reader;
    reader.iterate(document);
    EXPECT_EQ(document.data(), before);
}

// These fail in `iterate` itself, before any value is requested, so a caller must expect the
// exception there as well as while reading fields.
TEST(JsonReaderTest, StreamRejectsEmptyAndUnterminatedText) {
    JsonReader reader;
    for (std::string text : {std::string(), std::string("   "), std::string(R"(["abc)")}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(reader.iterate(text), JsonFormatError);
    }
}

TEST(JsonFieldsTest, ReadsEachObjectOnItsOwn) {
    // Duplicate keys keep the last value (a later null clears), nested values of other keys are
    // skipped, an escaped key still matches, and nothing leaks from one object into the next.
    std::string document = R"([
        {"id":1,"name":"first","id":2,"tags":{"name":"nested"},"list":[{"name":"deep"}]},
        {"name":"second","name":null,"category\u005fid":"7"},
        {}
    ])";
    JsonReader reader;
    JsonFields fields({"id", "name", "category_id"});
    auto& root = reader.iterate(document);
    simdjson::ondemand::array list;
    ASSERT_EQ(root.get_array().get(list), simdjson::SUCCESS);
    std::vector<std::vector<std::optional<std::string>>> seen;
    for (auto element : list) {
        simdjson::ondemand::object object;
        ASSERT_EQ(element.get_object().get(object), simdjson::SUCCESS);
        // On-demand iteration only moves forward, so each object is read, and its texts copied
        // into `row`, before the loop goes on to the next element.
        fields.read(object);
        std::vector<std::optional<std::string>> row;
        for (std::size_t i = 0; i < 3; ++i) {
            auto text = fields.text(i);
            row.push_back(text ? std::optional<std::string>(*text) : std::nullopt);
        }
        seen.push_back(row);
    }
    using Row = std::vector<std::optional<std::string>>;
    ASSERT_EQ(seen.size(), 3u);
    // "id" takes the later 2, and "name" stays "first" because the names inside "tags" and "list"
    // belong to nested objects.
    EXPECT_EQ(seen[0], (Row{"2", "first", std::nullopt}));
    // This object has no "id", so the 2 read from the previous one must be gone.
    EXPECT_EQ(seen[1], (Row{std::nullopt, std::nullopt, "7"}));
    EXPECT_EQ(seen[2], (Row{std::nullopt, std::nullopt, std::nullopt}));
}

// Walks a whole list the way the list decoders do; returns false when it was rejected.
bool walk(JsonReader& reader, std::string_view text, std::size_t batchBytes = 1 << 20) {
    try {
        JsonFields fields({"a", "name", "stream_id"});
        // Both the splitting and the reading of elements can raise, so both stay inside the try
        // block. The texts are not looked at; what counts is whether the walk reaches the end.
        reader.forEachElement(splitJsonList(text, batchBytes), [&](simdjson::ondemand::value element) {
            simdjson::ondemand::object object;
            if (element.get_object().get(object)) throw JsonFormatError("Expected object");
            fields.read(object);
        });
        return true;
    } catch (const JsonFormatError&) {
        return false;
    }
}

// Collects "name" of every element, cutting the list into batches of `batchBytes`.
std::optional<std::vector<std::string>> names(std::string_view text, std::size_t batchBytes) {
    JsonReader reader;
    JsonFields fields({"name"});
    std::vector<std::string> seen;
    try {
        const JsonList list = splitJsonList(text, batchBytes);
        reader.forEachElement(list, [&](simdjson::ondemand::value element) {
            simdjson::ondemand::object object;
            // Records a marker and carries on, unlike `walk`, which rejects the whole list at such
            // an element.
            if (element.get_object().get(object)) {
                seen.push_back("<not an object>");
                return;
            }
            fields.read(object);
            seen.push_back(std::string(fields.text(0).value_or("<none>")));
        });
        // The count found while splitting must match the number of callbacks. A difference is
        // returned as a marker that no expected row contains, so the comparison fails.
        if (list.elementCount != seen.size()) return std::vector<std::string>{"<count differs>"};
    } catch (const JsonFormatError&) {
        // Names gathered before the error are dropped. nullopt keeps a rejected list apart from an
        // empty one, which gives an empty vector.
        return std::nullopt;
    }
    return seen;
}

TEST(JsonReaderTest, ListsReadTheSameInAnyBatchSize) {
    using Names = std::vector<std::string>;
    // Brackets and commas inside strings must not end an element. In the second row `\"` does not
    // close the string, but the quote after `\\` does.
    const std::vector<std::tuple<const char*, std::string, std::optional<Names>>> cases = {
        {"empty list", " [ ] ", Names{}},
        {"brackets and commas in strings",
         R"([{"name":"a,]}[{"},{"name":"b\"],\\"},{"x":[{"name":"no"}],"name":"c"}])",
         Names{"a,]}[{", "b\"],\\", "c"}},
        {"elements that are not objects", R"([1,{"name":"x"},[2]])", Names{"<not an object>", "x", "<not an object>"}},
        {"not an array", R"({"name":"x"})", std::nullopt},
        {"trailing comma", R"([{"name":"a"},])", std::nullopt},
        {"leading comma", R"([,{"name":"a"}])", std::nullopt},
        {"cut short", R"([{"name":"a"},{"name":"b"})", std::nullopt},
        {"cut inside a string", R"([{"name":"a"},{"name":"b)", std::nullopt},
        {"content after the list", R"([{"name":"a"}] [])", std::nullopt},
        {"mismatched brackets", R"([{"name":"a"],{"name":"b"}])", std::nullopt},
        {"byte order mark", "\xEF\xBB\xBF[]", std::nullopt},
    };
    for (const auto& [name, text, expected] : cases) {
        // One byte is less than any object here, twelve is exactly the length of {"name":"a"}, and
        // 1 << 20 is more than any of these lists needs.
        for (std::size_t batchBytes : {std::size_t{1}, std::size_t{12}, std::size_t{1} << 20}) {
            SCOPED_TRACE(std::string(name) + ", batches of " + std::to_string(batchBytes));
            EXPECT_EQ(names(text, batchBytes), expected);
        }
    }
}

TEST(JsonReaderTest, BadInputNeverCrashes) {
    JsonReader reader;
    // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
    std::mt19937 random(20240611);
    const std::string valid = R"([{"a":1,"name":"x","stream_id":"5","x":[1,{"y":null}]},{"name":"\u00e9"}])";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        if (round % 3 == 0) {
            text.resize(random() % 200);
            for (char& c : text) c = static_cast<char>(random());
        } else {
            // A valid document with a few bytes damaged or cut short.
            text = valid;
            for (int hits = 0; hits < 3; ++hits) text[random() % text.size()] = static_cast<char>(random());
            // The remainder is always below the current size, so at least one byte goes and the
            // text may end up empty.
            if (round % 3 == 2) text.resize(random() % text.size());
        }
        try {
            // Only JsonFormatError is tolerated; an exception of another type escapes and fails
            // the test.
            reader.parse(text);
        } catch (const JsonFormatError&) {
        }
        walk(reader, text);
        walk(reader, text, 5);
    }
    // The same reader must still accept good input after 300 damaged rounds.
    EXPECT_TRUE(walk(reader, valid));
    EXPECT_FALSE(walk(reader, R"({"a":1})"));
    EXPECT_FALSE(walk(reader, "[1,2]"));
}

TEST(JsonReaderTest, ReadsATenMegabyteSingleLine) {
    // Ten times the default batch size of `walk`, so a single element is larger than a whole
    // batch.
    std::string name(10 * 1024 * 1024, 'n');
    std::string text = R"([{"name":")" + name + R"(","stream_id":1}])";
    JsonReader reader;
    EXPECT_TRUE(walk(reader, text));
    EXPECT_EQ(jsonText(reader.parse(R"({"name":")" + name + R"("})"), "name")->size(), name.size());
}

TEST(JsonTest, WritesSmallDocuments) {
    // Keys come out sorted, "name" before "nextRequestAt" despite the order given here, and é is
    // written as plain UTF-8 instead of an escape.
    Json document = {{"nextRequestAt", 5}, {"name", "caf\xC3\xA9"}};
    EXPECT_EQ(document.dump(), R"({"name":"café","nextRequestAt":5})");
}

}  // namespace
}  // namespace zuno
