#pragma once

// One prepared SQLite statement: binds parameters by index (from 1) or by name (":name"),
// steps through the result and reads the current row's columns by index or by name. Owns the
// statement and finalizes it on destruction. Main loop only.

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zuno {

class SqliteStatement {
public:
    // Raises DatabaseError when the text does not compile.
    SqliteStatement(sqlite3* connection, std::string_view sql);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Values are copied by SQLite, so the arguments need not outlive the call. A bool binds as
    // 0 or 1; an empty optional binds NULL.
    SqliteStatement& bind(int index, std::string_view value);
    SqliteStatement& bind(int index, const char* value) { return bind(index, std::string_view(value)); }
    SqliteStatement& bind(int index, double value);
    template <std::integral Integer>
    SqliteStatement& bind(int index, Integer value) {
        return bindInteger(index, static_cast<long long>(value));
    }
    template <typename Value>
    SqliteStatement& bind(int index, const std::optional<Value>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }
    SqliteStatement& bindNull(int index);

    template <typename Value>
    SqliteStatement& bind(std::string_view name, const Value& value) {
        return bind(parameterIndex(name), value);
    }
    SqliteStatement& bind(std::string_view name, const char* value) { return bind(parameterIndex(name), value); }
    SqliteStatement& bindNull(std::string_view name) { return bindNull(parameterIndex(name)); }

    // Advances to the next row: true when a row is ready, false when the statement is done.
    bool step();
    // Runs a statement that returns no rows (or ignores them) to completion.
    void run();
    // Makes the statement ready to run again and clears every binding.
    void reset();

    int columnCount() const;
    // Raises DatabaseError for a name the result does not have.
    int columnIndex(std::string_view name) const;

    bool isNull(int column) const;
    std::string text(int column) const;
    // The same text without a copy; valid until the next step() or reset().
    std::string_view textView(int column) const;
    long long integer(int column) const;
    double real(int column) const;
    std::optional<std::string> optionalText(int column) const;
    std::optional<long long> optionalInteger(int column) const;
    std::optional<double> optionalReal(int column) const;

    bool isNull(std::string_view column) const { return isNull(columnIndex(column)); }
    std::string text(std::string_view column) const { return text(columnIndex(column)); }
    long long integer(std::string_view column) const { return integer(columnIndex(column)); }
    double real(std::string_view column) const { return real(columnIndex(column)); }
    std::optional<std::string> optionalText(std::string_view column) const { return optionalText(columnIndex(column)); }
    std::optional<long long> optionalInteger(std::string_view column) const {
        return optionalInteger(columnIndex(column));
    }
    std::optional<double> optionalReal(std::string_view column) const { return optionalReal(columnIndex(column)); }

    sqlite3_stmt* handle() const noexcept { return statement_; }

private:
    SqliteStatement& bindInteger(int index, long long value);
    int parameterIndex(std::string_view name) const;
    [[noreturn]] void fail(int code) const;

    sqlite3* connection_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
    // Result column names, read on the first lookup by name.
    mutable std::vector<std::string> columnNames_;
};

}  // namespace zuno
