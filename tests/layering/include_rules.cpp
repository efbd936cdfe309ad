/*
 * Turns the text of an include table into two rule lists and tests the includes of a source tree
 * against them. Parsing stops at the first bad line by throwing, so a finished table holds
 * well-formed rules. A check gathers the source files, sorts them and reads each one line by line;
 * an include that resolves to a file of the tree is judged by the rule of the including file's
 * folder, and one that does not is judged by the outside patterns. Violations are collected in one
 * list and do not stop the run.
 */
#include "layering/include_rules.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <fnmatch.h>

namespace fs = std::filesystem;

namespace zuno::layering {
namespace {

constexpr std::string_view kBlank = " \t\r";

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(kBlank);
    // Leaving here on all-blank text means the search from the back below finds a character.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// `path` is `folder` itself or lies below it (a header named on its own counts as a folder of one).
bool within(std::string_view path, std::string_view folder) {
    // The character after the prefix must be a slash, so that "src/database/x.h" does not count as
    // inside "src/data": there it is 'b'.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
    return out.empty() ? "nothing else" : out;
}

bool isSource(const fs::path& file) {
    static const std::set<std::string> kinds = {".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inl", ".ipp"};
    return kinds.contains(file.extension().string());
}

std::string relativeTo(const fs::path& root, const fs::path& file) {
    // Both paths are normalized as text first, so a target such as src/ui/../base/text.h comes out
    // as src/base/text.h and can be compared with the table's folders. Symbolic links are not
    // followed here.
    return file.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

// The directive on one line, or false when the line is no #include: "#", blanks, "include",
// blanks, then the name in quotes or angle brackets.
bool parseInclude(std::string_view line, char& open, std::string& name) {
    line = trim(line);
    if (!line.starts_with('#')) return false;
    // Blanks may stand between '#' and the word, so "#  include" is read too.
    line = trim(line.substr(1));
    if (!line.starts_with("include")) return false;
    line = trim(line.substr(7));
    // This also turns away longer words: "#include_next <x.h>" leaves "_next <x.h>", which starts
    // with neither mark.
    if (line.empty() || (line[0] != '"' && line[0] != '<')) return false;
    open = line[0];
    // The search starts at 1 to pass the opening mark, which for quotes is the same character as
    // the closing one.
    const auto close = line.find(open == '"' ? '"' : '>', 1);
    if (close == std::string_view::npos) return false;
    name = std::string(line.substr(1, close - 1));
    return true;
}

}  // namespace

std::string IncludeViolation::describe() const {
    if (line == 0) return file + ": " + reason;
    return file + ":" + std::to_string(line) + ": " + include + ": " + reason;
}

IncludeTable IncludeTable::parse(std::string_view text) {
    IncludeTable table;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        std::string_view line = raw;
        // Without a '#', find() gives npos and substr() keeps the whole line. The cut comes before
        // the split at the colon, so a colon in a comment is ignored.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const auto colon = line.find(':');
        const std::string key{trim(line.substr(0, std::min(colon, line.size())))};
        if (colon == std::string_view::npos || key.empty() || key.find_first_of(kBlank) != std::string::npos) {
            throw IncludeTableError("include table line " + std::to_string(number) +
                                    ": expected \"<folder>: <folders or headers>\" or \"<pattern>: <folders>\"");
        }
        // The list may be empty: "src/base:" is a valid line that lets the folder include only
        // itself.
        std::vector<std::string> list = words(line.substr(colon + 1));
        for (std::string& item : list) item = withoutTrailingSlash(item);
        if (key.front() == '<') {
            // Three characters are the least that leave a pattern between the brackets, so "<>" is
            // refused.
            if (key.size() < 3 || key.back() != '>') {
                throw IncludeTableError("include table line " + std::to_string(number) + ": pattern " + key +
                                        " must be written <...>");
            }
            // The brackets are dropped because parseInclude() returns names without them. A
            // pattern may appear on several lines, and each of them applies.
            table.outside_.push_back({key.substr(1, key.size() - 2), std::move(list)});
            continue;
        }
        const std::string folder = withoutTrailingSlash(key);
        // The comparison uses the name without its trailing slash, so "src/base/" repeats
        // "src/base".
        const bool known = std::any_of(table.folders_.begin(), table.folders_.end(),
                                       [&](const FolderRule& rule) { return rule.folder == folder; });
        if (known) {
            throw IncludeTableError("include table line " + std::to_string(number) + ": " + folder + " is named twice");
        }
        table.folders_.push_back({folder, std::move(list)});
    }
    return table;
}

IncludeTable IncludeTable::load(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IncludeTableError("cannot read the include table " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return parse(text.str());
}

const IncludeTable::FolderRule* IncludeTable::ruleFor(std::string_view file) const {
    const FolderRule* best = nullptr;
    for (const FolderRule& rule : folders_) {
        // The longest matching folder wins whatever the order of the lines: with rules for
        // src/data and src/data/storage, a file in src/data/storage gets the second. The result
        // points into folders_, and is null when no rule covers the file.
        if (within(file, rule.folder) && (!best || rule.folder.size() > best->folder.size())) best = &rule;
    }
    return best;
}

std::vector<IncludeViolation> IncludeTable::check(const fs::path& root, const std::vector<std::string>& folders) const {
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && isSource(entry.path())) files.push_back(relativeTo(root, entry.path()));
        }
    }
    // Directory iteration has no set order, so sorting is what makes the report the same on each
    // run.
    std::sort(files.begin(), files.end());
    std::vector<IncludeViolation> out;
    for (const std::string& file : files) checkFile(root, file, out);
    return out;
}

void IncludeTable::checkFile(const fs::path& root, const std::string& file, std::vector<IncludeViolation>& out) const {
    const FolderRule* rule = ruleFor(file);
    if (!rule) {
        // Without a rule there is nothing to compare with, so the file gets this one entry and its
        // includes are not read.
        out.push_back({file, 0, {}, "its folder has no line in the include table"});
        return;
    }
    // Where the compiler would find a project header: beside the file, under src/, under the root.
    auto resolve = [&](char open, const std::string& name) -> std::string {
        std::vector<fs::path> places;
        // Only a quoted include looks beside its own file. The first place that holds a regular
        // file decides, so the order of these lines matters.
        if (open == '"') places.push_back((root / file).parent_path() / name);
        places.push_back(root / "src" / name);
        places.push_back(root / name);
        for (const fs::path& place : places) {
            if (fs::is_regular_file(place)) return relativeTo(root, place);
        }
        return {};
    };

    std::ifstream in(root / file, std::ios::binary);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        char open = 0;
        std::string name;
        if (!parseInclude(line, open, name)) continue;
        const std::string written = open == '"' ? '"' + name + '"' : '<' + name + '>';
        const std::string target = resolve(open, name);
        if (!target.empty()) {
            // A folder may include itself and what lies below it without being listed. Other
            // targets need an entry that is the header itself or a folder above it.
            const bool allowed = within(target, rule->folder) ||
                                 std::any_of(rule->allowed.begin(), rule->allowed.end(),
                                             [&](const std::string& entry) { return within(target, entry); });
            if (!allowed) {
                out.push_back({file, number, written,
                               rule->folder + " may not include " + fs::path(target).parent_path().generic_string() +
                                   " (it may include " + joined(rule->allowed) + ")"});
            }
            // A header found in the tree is never matched against the outside patterns, even if
            // its name would fit one.
            continue;
        }
        for (const OutsideRule& outside : outside_) {
            // With no flags, '*' also matches '/', so "gtk*" covers "gtkmm/label.h". A header that
            // fits no pattern is allowed everywhere, and one that fits several must satisfy each
            // of them.
            if (fnmatch(outside.pattern.c_str(), name.c_str(), 0) != 0) continue;
            const bool allowed = std::any_of(outside.folders.begin(), outside.folders.end(),
                                             [&](const std::string& folder) { return within(file, folder); });
            if (!allowed) {
                out.push_back({file, number, written,
                               "only " + joined(outside.folders) + " may include <" + outside.pattern + ">"});
            }
        }
    }
}

}  // namespace zuno::layering
