/*
 * Stores reports in one SQLite file through a single connection and a handful of statements
 * prepared once. The constructor opens the file, switches it to WAL, brings the schema up to date
 * and then prepares the statements, which need the tables to exist. New reports enter through
 * add() and commits_; writeBatch() puts a group of them into the table in one transaction. The
 * connection is opened without SQLite's own locking, so writing and the reading queries take
 * mutex_ for their whole run. SQLite failures surface as std::runtime_error.
 */
#include "sqlite_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace korvex::statd {

namespace {

// kUpgrades[v] takes the schema from version v to v + 1; version 0 is an empty file.
constexpr const char* kUpgrades[kSchemaVersion] = {
    R"sql(
CREATE TABLE IF NOT EXISTS reports (
  seq         INTEGER PRIMARY KEY AUTOINCREMENT,
  received_at TEXT    NOT NULL,
  cookie      TEXT    NOT NULL,
  id          TEXT    NOT NULL,
  stat        TEXT    NOT NULL,
  start       INTEGER NOT NULL,
  min         INTEGER NOT NULL,
  max         INTEGER NOT NULL,
  finish      INTEGER NOT NULL,
  graph       TEXT    NOT NULL,
  debug       TEXT    NOT NULL,
  ver         TEXT    NOT NULL
);
CREATE INDEX IF NOT EXISTS reports_by_id ON reports (id, seq);
)sql",
};

// One row at most: the primary key can only be 1.
constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (one INTEGER PRIMARY KEY CHECK (one = 1), version INTEGER NOT "
    "NULL)";

// Resets a statement however the caller leaves the scope.
struct StatementUse {
  sqlite3_stmt* s;
  explicit StatementUse(sqlite3_stmt* stmt) : s(stmt) {}
  // The reset also ends the read a SELECT holds open; without it a half-read query would keep its
  // snapshot of the WAL. Clearing the bindings drops pointers into the caller's strings, which
  // reset alone leaves in place.
  ~StatementUse() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
};

std::string columnText(sqlite3_stmt* s, int col) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  // The text is fetched before its byte count, so the count is that of the UTF-8 form. Passing the
  // length keeps embedded zero bytes; NULL becomes an empty string.
  return p == nullptr ? std::string()
                      : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message belongs to that
    // handle, so it is copied before the close.
    const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + why);
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    // Switching to WAL takes the file's exclusive lock, and SQLite answers "busy" at once rather
    // than through the busy handler when another connection opens the same new file meanwhile.
    for (int tries = 0;; ++tries) {
      const int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) break;
      if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 500) exec("PRAGMA journal_mode = WAL");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // In WAL mode FULL syncs the log at every commit, so a committed report survives a power loss.
    // That sync is the main cost writeBatch() shares among its reports.
    exec("PRAGMA synchronous = FULL");
    migrate();
    insert_ = prepare(
        "INSERT INTO reports (received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    count_ = prepare("SELECT COUNT(*) FROM reports");
    all_ = prepare(
        "SELECT received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver "
        "FROM reports ORDER BY seq");
    // The inner query finds each id's report count and highest seq, and the join fetches that
    // latest report. With ids A, B, A at seq 1, 2, 3 the result is B (1 report), then A (2
    // reports).
    sessions_ = prepare(
        "SELECT r.id, c.n, r.stat, r.finish, r.received_at "
        "FROM (SELECT id, COUNT(*) AS n, MAX(seq) AS last FROM reports GROUP BY id) AS c "
        "JOIN reports AS r ON r.seq = c.last ORDER BY c.last");
  } catch (...) {
    // The destructor does not run when the constructor throws, so the cleanup is done here too.
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    for (sqlite3_stmt* s : {insert_, count_, all_, sessions_}) sqlite3_finalize(s);
    sqlite3_close(db_);
    throw;
  }
}

SqliteStore::~SqliteStore() {
  for (sqlite3_stmt* s : {insert_, count_, all_, sessions_}) sqlite3_finalize(s);
  sqlite3_close(db_);
}

void SqliteStore::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The message is copied because sqlite3_free releases the buffer before the throw.
    const std::string why = err != nullptr ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw std::runtime_error("database: " + why);
  }
}

// The caller owns the returned statement and must finalize it before the connection closes.
sqlite3_stmt* SqliteStore::prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  }
  return s;
}

// Brings the schema to kSchemaVersion in one write transaction, so that two servers opening one
// file at once do not both create it. A file without the version table but with the reports
// table was made before the schema had versions: that is version 1.
void SqliteStore::migrate() {
  // The first column of the first row of a query without parameters, when there is a row.
  auto single = [this](const char* sql) -> std::optional<std::int64_t> {
    sqlite3_stmt* s = prepare(sql);
    const int rc = sqlite3_step(s);
    std::optional<std::int64_t> v;
    if (rc == SQLITE_ROW) v = sqlite3_column_int64(s, 0);
    // Finalized before the result is checked, so a failed step leaves no statement behind.
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    return v;
  };
  auto hasTable = [&](const char* sql) { return single(sql).value_or(0) > 0; };

  // IMMEDIATE takes the write lock before the version is read, so a second server waits here and
  // then sees the finished schema. It stands outside the try because there is nothing to roll back
  // if it fails.
  exec("BEGIN IMMEDIATE");
  try {
    std::optional<std::int64_t> version;
    if (hasTable("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")) {
      version = single("SELECT version FROM schema_version WHERE one = 1");
    }
    // The bool becomes the version: 1 when the reports table exists, 0 for an empty file. A
    // version table without its row ends up here too.
    if (!version)
      version = hasTable("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'reports'");
    if (*version > kSchemaVersion) throw std::runtime_error(newerSchemaMessage(*version));
    if (*version < 0)
      throw std::runtime_error("the database has an invalid schema version " + std::to_string(*version));
    // Both range checks come first because the version indexes kUpgrades. A file at version 0
    // starts with kUpgrades[0]; one already at kSchemaVersion runs no upgrade.
    for (std::int64_t v = *version; v < kSchemaVersion; ++v) exec(kUpgrades[v]);
    exec(kVersionTable);
    sqlite3_stmt* write = prepare(
        "INSERT INTO schema_version (one, version) VALUES (1, ?1) "
        "ON CONFLICT (one) DO UPDATE SET version = excluded.version");
    sqlite3_bind_int64(write, 1, kSchemaVersion);
    const int rc = sqlite3_step(write);
    sqlite3_finalize(write);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    exec("COMMIT");
  } catch (...) {
    // Called directly rather than through exec(), so a failing rollback cannot replace the
    // original error.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

void SqliteStore::add(const StoredReport& r) {
  commits_.add(r);
}

void SqliteStore::writeBatch(const std::vector<const StoredReport*>& reports) {
  std::lock_guard lock(mutex_);
  // A lone INSERT is its own transaction in SQLite, so it needs no BEGIN and COMMIT.
  if (reports.size() == 1) return insert(*reports.front());
  exec("BEGIN IMMEDIATE");
  try {
    for (const StoredReport* r : reports) insert(*r);
    exec("COMMIT");
  } catch (...) {
    // One failed insert undoes the whole batch. The rollback also leaves the connection out of a
    // transaction, without which the next BEGIN would fail.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Under mutex_.
void SqliteStore::insert(const StoredReport& r) {
  StatementUse use(insert_);
  int col = 1;
  auto text = [&](const std::string& v) {
    // SQLITE_STATIC makes SQLite use the string's own memory, so r must stay unchanged until the
    // step is done. Both lambdas advance col, so the calls below must follow the order of ?1 to
    // ?11.
    sqlite3_bind_text(insert_, col++, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  };
  auto integer = [&](std::int64_t v) { sqlite3_bind_int64(insert_, col++, v); };
  text(r.received_at);
  text(r.cookie);
  text(r.id);
  text(r.stat);
  integer(r.start);
  integer(r.min);
  integer(r.max);
  integer(r.finish);
  text(r.graph);
  text(r.debug);
  text(r.ver);
  if (sqlite3_step(insert_) != SQLITE_DONE) {
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  }
}

std::int64_t SqliteStore::count() {
  std::lock_guard lock(mutex_);
  StatementUse use(count_);
  // COUNT(*) yields a row even for an empty table, so anything else is an error.
  if (sqlite3_step(count_) != SQLITE_ROW)
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return sqlite3_column_int64(count_, 0);
}

std::vector<StoredReport> SqliteStore::all() {
  std::lock_guard lock(mutex_);
  StatementUse use(all_);
  std::vector<StoredReport> out;
  int rc = 0;
  while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
    out.push_back(StoredReport{
        .received_at = columnText(all_, 0),
        .cookie = columnText(all_, 1),
        .id = columnText(all_, 2),
        .stat = columnText(all_, 3),
        .start = sqlite3_column_int64(all_, 4),
        .min = sqlite3_column_int64(all_, 5),
        .max = sqlite3_column_int64(all_, 6),
        .finish = sqlite3_column_int64(all_, 7),
        .graph = columnText(all_, 8),
        .debug = columnText(all_, 9),
        .ver = columnText(all_, 10),
    });
  }
  // The loop ends on errors as well as at the last row; throwing here keeps a partial list from
  // passing as complete.
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return out;
}

std::vector<SessionSummary> SqliteStore::sessions() {
  std::lock_guard lock(mutex_);
  StatementUse use(sessions_);
  std::vector<SessionSummary> out;
  int rc = 0;
  while ((rc = sqlite3_step(sessions_)) == SQLITE_ROW) {
    const std::string stat = columnText(sessions_, 2);
    // Every number in a history is followed by '>', so counting them gives the spins: "5>17>0>"
    // has 3, an empty history 0.
    out.push_back(SessionSummary{
        .id = columnText(sessions_, 0),
        .reports = sqlite3_column_int64(sessions_, 1),
        .spins = static_cast<std::int64_t>(std::count(stat.begin(), stat.end(), '>')),
        .last_credits = sqlite3_column_int64(sessions_, 3),
        .last_received = columnText(sessions_, 4),
    });
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return out;
}

}  // namespace korvex::statd
