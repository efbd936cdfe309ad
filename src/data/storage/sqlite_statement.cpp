/*
 * Wraps one compiled SQLite statement through its whole life: compile, bind, step, read columns,
 * reset, finalize. Failing prepare, bind and step calls end in one helper that turns the
 * connection's last error into a DatabaseError. Column reads refer to the row that the latest
 * step() produced, so they make sense only after it returned true. Name lookups go through a list
 * of column names that is filled once and kept across resets.
 */
#include "data/storage/sqlite_statement.h"

#include <utility>

#include <sqlite3.h>

#include "data/storage/database_error.h"

namespace zuno {

// When this constructor throws, the destructor does not run; nothing leaks, because SQLite leaves
// the statement pointer null in both failing cases.
SqliteStatement::SqliteStatement(sqlite3* connection, std::string_view sql) : connection_(connection) {
    // The length is passed along, so the view needs no terminating zero. Only the first statement
    // in the text is compiled.
    int code = sqlite3_prepare_v2(connection, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    if (code != SQLITE_OK) fail(code);
    // Text of only spaces or comments compiles with SQLITE_OK but yields no statement.
    if (statement_ == nullptr) throw DatabaseError("The statement is empty", SQLITE_ERROR);
}

// The source is left with a null statement, which sqlite3_finalize accepts, so the statement is
// finalized once, by its new owner.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : connection_(other.connection_),
      statement_(std::exchange(other.statement_, nullptr)),
      columnNames_(std::move(other.columnNames_)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this test a self-assignment would finalize the very statement it goes on to keep.
    if (this != &other) {
        sqlite3_finalize(statement_);
        connection_ = other.connection_;
        statement_ = std::exchange(other.statement_, nullptr);
        columnNames_ = std::move(other.columnNames_);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::bind(int index, std::string_view value) {
    // An empty view may have no address at all, which SQLite would store as NULL.
    const char* text = value.data() != nullptr ? value.data() : "";
    int code = sqlite3_bind_text64(statement_, index, text, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    int code = sqlite3_bind_double(statement_, index, value);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

SqliteStatement& SqliteStatement::bindInteger(int index, long long value) {
    int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index) {
    int code = sqlite3_bind_null(statement_, index);
    if (code != SQLITE_OK) fail(code);
    return *this;
}

int SqliteStatement::parameterIndex(std::string_view name) const {
    // SQLite wants a zero-terminated name, including its prefix as in ":name". Indexes start at 1,
    // so 0 means not found.
    int index = sqlite3_bind_parameter_index(statement_, std::string(name).c_str());
    if (index == 0) throw DatabaseError("no such parameter: " + std::string(name), SQLITE_RANGE);
    return index;
}

bool SqliteStatement::step() {
    int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // A failed statement must be reset before it can run again; the error is the step's.
    sqlite3_reset(statement_);
    fail(code);
}

void SqliteStatement::run() {
    while (step()) {
    }
}

// sqlite3_reset alone keeps the bindings; without the second call a parameter left unbound in the
// next run would silently reuse its old value. The result of sqlite3_reset is ignored because it
// repeats the error of the previous step.
void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(statement_); }

int SqliteStatement::columnIndex(std::string_view name) const {
    if (columnNames_.empty()) {
        int count = columnCount();
        columnNames_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* column = sqlite3_column_name(statement_, i);
            columnNames_.emplace_back(column ? column : "");
        }
    }
    // The comparison is exact, including case, and the first of several equal names wins.
    for (std::size_t i = 0; i < columnNames_.size(); ++i) {
        if (columnNames_[i] == name) return static_cast<int>(i);
    }
    throw DatabaseError("no such column: " + std::string(name), SQLITE_RANGE);
}

bool SqliteStatement::isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

std::string SqliteStatement::text(int column) const { return std::string(textView(column)); }

// The text call must come before the byte count, since it may convert the value to UTF-8 and so
// change its size. NULL gives an empty view, the same as an empty string.
std::string_view SqliteStatement::textView(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return {};
    auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
    return std::string_view(reinterpret_cast<const char*>(bytes), size);
}

long long SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

// The NULL test comes first because SQLite reads NULL as empty text or 0, and because the column
// type is no longer reliable once a read has converted the value.
std::optional<std::string> SqliteStatement::optionalText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::optional<long long> SqliteStatement::optionalInteger(int column) const {
    if (isNull(column)) return std::nullopt;
    return integer(column);
}

std::optional<double> SqliteStatement::optionalReal(int column) const {
    if (isNull(column)) return std::nullopt;
    return real(column);
}

void SqliteStatement::fail(int code) const {
    // The extended code narrows the cause: a UNIQUE violation is 2067 instead of the plain
    // constraint code 19.
    int extended = connection_ ? sqlite3_extended_errcode(connection_) : code;
    const char* message = connection_ ? sqlite3_errmsg(connection_) : sqlite3_errstr(code);
    throw DatabaseError(message ? message : sqlite3_errstr(code), extended);
}

}  // namespace zuno
