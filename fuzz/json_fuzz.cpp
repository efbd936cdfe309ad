// Fuzz target: both JSON readers on the same text. The tree reader parses the document and
// every object's fields are read with the tolerant readers; the list reader cuts the document
// into batches (the batch size comes from the input's last byte, so batch edges fall anywhere)
// and reads each element on demand. When the tree reader accepts an array, the list reader must
// accept it too, with as many elements and, for every object among them, the same field texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace {

using zuno::JsonValue;

struct TreeElement {
    std::vector<std::string_view> keys;  // distinct, non-empty; views into the tree
    std::vector<std::optional<std::string>> texts;
};

// Every field of every object below `value` through the tolerant readers.
void readAll(JsonValue value, int depth) {
    if (depth > 64) return;
    zuno::JsonObject object;
    if (!value.get_object().get(object)) {
        for (const auto field : object) {
            const auto text = zuno::jsonText(value, field.key);
            if (text) (void)zuno::toInt(*text);
            readAll(field.value, depth + 1);
        }
        return;
    }
    zuno::JsonArray array;
    if (!value.get_array().get(array)) {
        for (const JsonValue element : array) readAll(element, depth + 1);
    }
}

TreeElement describe(JsonValue element) {
    TreeElement out;
    zuno::JsonObject object;
    if (element.get_object().get(object)) return out;
    std::set<std::string_view> seen;
    for (const auto field : object) {
        if (field.key.empty() || out.keys.size() == 255 || !seen.insert(field.key).second) continue;
        out.keys.push_back(field.key);
        out.texts.push_back(zuno::jsonText(element, field.key));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t batchBytes = 1 + data[size - 1] % 64;
    const std::string_view text(reinterpret_cast<const char*>(data), size - 1);
    static zuno::JsonReader reader;  // kept between documents, as clients keep theirs

    std::optional<std::vector<TreeElement>> treeList;
    try {
        const JsonValue root = reader.parse(text);
        readAll(root, 0);
        zuno::JsonArray array;
        if (!root.get_array().get(array)) {
            treeList.emplace();
            for (const JsonValue element : array) treeList->push_back(describe(element));
        }
    } catch (const zuno::JsonFormatError&) {
    }

    std::size_t index = 0;
    try {
        const zuno::JsonList list = zuno::splitJsonList(text, batchBytes);
        if (treeList && list.elementCount != treeList->size()) std::abort();
        reader.forEachElement(list, [&](simdjson::ondemand::value element) {
            simdjson::ondemand::object object;
            const TreeElement* expected = treeList && index < treeList->size() ? &(*treeList)[index] : nullptr;
            ++index;
            if (element.get_object().get(object)) {
                if (expected && !expected->keys.empty()) std::abort();
                return;
            }
            zuno::JsonFields fields(expected ? expected->keys : std::vector<std::string_view>{"name", "id", "a"});
            fields.read(object);
            if (!expected) return;
            for (std::size_t i = 0; i < expected->keys.size(); ++i) {
                const auto streamed = fields.text(i);
                const auto& tree = expected->texts[i];
                if (streamed.has_value() != tree.has_value() || (tree && *streamed != *tree)) std::abort();
            }
        });
    } catch (const zuno::JsonFormatError&) {
        if (treeList) std::abort();  // the tree reader accepted this list
    }
    if (treeList && index != treeList->size()) std::abort();
    return 0;
}
