#pragma once

// The include checker behind the layering test: reads the table of which folder may include
// which (allowed_includes.txt) and finds every #include in a source tree that breaks it.
// Plain file reading; no part of the product links it.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zuno::layering {

// A table line that cannot be read. The message names the line.
class IncludeTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One #include that the table does not allow, or a source file in a folder the table does not
// name. `line` is 0 for the latter.
struct IncludeViolation {
    std::string file;     // relative to the checked root, '/'-separated
    int line = 0;
    std::string include;  // as written, with its quotes or angle brackets
    std::string reason;

    // "file:line: include: reason", the form the test prints.
    std::string describe() const;
};

class IncludeTable {
public:
    // Reads the table text: "<folder>: <folders or headers>" lines for the project's folders and
    // "<pattern>: <folders>" lines for outside headers; '#' starts a comment. Raises
    // IncludeTableError for a line of any other shape or a folder named twice.
    static IncludeTable parse(std::string_view text);
    static IncludeTable load(const std::filesystem::path& file);

    // Every file under `root`/<folder> for each of `folders` (folders that do not exist are
    // skipped) whose includes break the table, in path and line order. A quoted include is
    // looked up beside its file first, then under `root`/src, like the compiler does; an
    // include that names no file of the tree is an outside header.
    std::vector<IncludeViolation> check(const std::filesystem::path& root,
                                        const std::vector<std::string>& folders) const;

private:
    struct FolderRule {
        std::string folder;
        std::vector<std::string> allowed;  // folders or single headers, relative to the root
    };
    struct OutsideRule {
        std::string pattern;
        std::vector<std::string> folders;
    };

    const FolderRule* ruleFor(std::string_view file) const;
    void checkFile(const std::filesystem::path& root, const std::string& file,
                   std::vector<IncludeViolation>& out) const;

    std::vector<FolderRule> folders_;
    std::vector<OutsideRule> outside_;
};

}  // namespace zuno::layering
