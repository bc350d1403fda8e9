/*
 * Wraps SQLite's C calls so that a failed prepare, step or direct execution becomes a LibraryError
 * with a readable reason, worded in Fail. A Statement is prepared on construction, takes its
 * bindings, is stepped row by row and read by column, and may be reset for another round. It
 * borrows the connection and the path, so both must outlive it.
 */
#include "library/Sqlite.h"

#include <cerrno>
#include <cstring>

#include "library/RunLibrary.h"

namespace kestrion::sqlite {

void Fail(sqlite3* db, const std::string& path, const std::string& action, int code)
{
    std::string reason;
    // A full disk may reach SQLite as a plain input/output error, so the system's own error number
    // is asked first and overrides the code.
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    if (systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT)
        code = SQLITE_FULL;
    // The low byte is the primary code: an extended one such as 778 (a failed write) gives 778 &
    // 0xFF = 10, SQLITE_IOERR.
    switch (code & 0xFF) {
        case SQLITE_FULL:
            reason = "the disk is full";
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            reason = "another program holds it locked";
            break;
        case SQLITE_READONLY:
            reason = "it cannot be written (read-only)";
            break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            reason = "it is damaged or is not a run library (`kestrion-cli library check` tells more)";
            break;
        case SQLITE_CANTOPEN:
            reason = "it cannot be opened";
            break;
        case SQLITE_IOERR:
            reason = "the system reported an input/output error";
            break;
        case SQLITE_NOMEM:
            reason = "there is not enough memory";
            break;
        default:
            reason = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
            break;
    }
    std::string detail = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    if (systemError != 0)
        detail += std::string(", ") + std::strerror(systemError);
    // In the default case the reason is SQLite's own text, so the bracket would only repeat it,
    // unless a system error was added.
    if (detail.empty() || reason == detail)
        throw LibraryError("Cannot " + action + " the run library " + Quoted(path) + ": " + reason + '.');
    throw LibraryError("Cannot " + action + " the run library " + Quoted(path) + ": " + reason + " (" + detail + ").");
}

void Execute(sqlite3* db, const std::string& path, const char* sql)
{
    char* message = nullptr;
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    // Freed before Fail, which throws and takes its text from the connection instead.
    sqlite3_free(message);
    if (code != SQLITE_OK)
        Fail(db, path, "change", code);
}

Statement::Statement(sqlite3* db, const std::string& path, std::string_view sql) : m_db(db), m_path(path)
{
    const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (code != SQLITE_OK)
        Fail(db, path, "read", code);
}

Statement::~Statement()
{
    sqlite3_finalize(m_statement);
}

Statement& Statement::Bind(int index, std::int64_t value)
{
    sqlite3_bind_int64(m_statement, index, value);
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text)
{
    sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::BindBlob(int index, std::span<const std::uint8_t> bytes)
{
    // A zero-length blob, not NULL, for an empty name.
    static const std::uint8_t kNothing = 0;
    // SQLite binds NULL for a null pointer whatever the length, and an empty span may hold one.
    sqlite3_bind_blob64(m_statement, index, bytes.empty() ? &kNothing : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes)
{
    return BindBlob(index, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Statement& Statement::BindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
    return *this;
}

bool Statement::Step()
{
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    Fail(m_db, m_path, sqlite3_stmt_readonly(m_statement) ? "read" : "write", code);
}

void Statement::Run()
{
    while (Step()) {
    }
}

void Statement::Reset()
{
    // A reset alone keeps the old bindings; clearing them makes a parameter that is not bound
    // again NULL.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

std::int64_t Statement::Integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::Text(int column) const
{
    // The text is fetched before its length: the fetch may convert the value, and the length then
    // counts the converted bytes.
    const auto* text = sqlite3_column_text(m_statement, column);
    return text == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(text),
                                         static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column)));
}

std::string Statement::Blob(int column) const
{
    const auto bytes = BlobBytes(column);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The view points into SQLite's memory and is valid only until the next Step or Reset or the
// statement's end; Blob copies instead. NULL and a zero-length blob both come back empty, and
// IsNull tells them apart.
std::span<const std::uint8_t> Statement::BlobBytes(int column) const
{
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(m_statement, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column));
    return data == nullptr ? std::span<const std::uint8_t>() : std::span(data, size);
}

// Ask this before reading the column: the type is undefined once a read has converted the value.
bool Statement::IsNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

}  // namespace kestrion::sqlite
