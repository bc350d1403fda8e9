#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kestrion::sqlite {

// Throws LibraryError for a failed call on db: what was done, the library file and SQLite's reason
// in words a user can act on (full disk, locked, damaged, read-only).
[[noreturn]] void Fail(sqlite3* db, const std::string& path, const std::string& action, int code);

// Runs statements that give no rows.
void Execute(sqlite3* db, const std::string& path, const char* sql);

// One prepared statement. Bind numbers from 1, columns from 0; Step gives true for a row.
class Statement {
public:
    Statement(sqlite3* db, const std::string& path, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, std::string_view text);
    Statement& BindBlob(int index, std::span<const std::uint8_t> bytes);
    Statement& BindBlob(int index, std::string_view bytes);
    Statement& BindNull(int index);

    bool Step();
    // Steps to the end; for statements that change things.
    void Run();
    void Reset();

    std::int64_t Integer(int column) const;
    std::string Text(int column) const;
    std::string Blob(int column) const;
    std::span<const std::uint8_t> BlobBytes(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* m_db;
    const std::string& m_path;
    sqlite3_stmt* m_statement = nullptr;
};

}  // namespace kestrion::sqlite
