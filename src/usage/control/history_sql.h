#pragma once
// A thin layer over SQLite's C interface: a prepared statement that finalizes itself.

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

class SqlStatement {
 public:
  SqlStatement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr); }
  ~SqlStatement() { sqlite3_finalize(stmt_); }
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;

  bool Ok() const { return stmt_ != nullptr; }
  int PrepareCode() const { return rc_; }
  SqlStatement& Bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); return *this; }
  // The bytes must stay until the statement is reset: they are not copied.
  SqlStatement& BindBlob(int i, std::string_view v) {
    sqlite3_bind_blob(stmt_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    return *this;
  }
  SqlStatement& BindNull(int i) { sqlite3_bind_null(stmt_, i); return *this; }
  // SQLITE_ROW or SQLITE_DONE on success.
  int Step() { return sqlite3_step(stmt_); }
  void Reset() { sqlite3_reset(stmt_); }
  std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string_view Blob(int col) const {
    const void* data = sqlite3_column_blob(stmt_, col);
    return {static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// Sizes are unsigned 64-bit; SQLite's integers are signed: the bits travel unchanged.
inline std::int64_t ToSql(std::uint64_t v) { return static_cast<std::int64_t>(v); }
inline std::uint64_t FromSql(std::int64_t v) { return static_cast<std::uint64_t>(v); }

}  // namespace sorvane
