/*
 * Keeps the reports in one SQLite file through a single connection, with statements prepared once
 * and reused under mutex_. The constructor opens the file, sets its journal, brings the schema up
 * to date and only then prepares, since the statements name tables that migrate() may have to
 * create. Reports are written in batches: one transaction holds the reports, their sessions' rows
 * and the summed change of the totals, so the three cannot drift apart. The queries copy their
 * rows out before the statement is reset, and a failing SQLite call ends in a std::runtime_error.
 */
#include "sqlite_store.h"

#include <sqlite3.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "session_table.h"

namespace korvex::statd {

namespace {

// The reports table and its index: version 0 (an empty file) to 1.
constexpr const char* kReportsTable = R"sql(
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
)sql";

// One row at most: the primary key can only be 1.
constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (one INTEGER PRIMARY KEY CHECK (one = 1), version INTEGER NOT "
    "NULL)";

// Resets a statement however the caller leaves the scope.
struct StatementUse {
  sqlite3_stmt* s;
  explicit StatementUse(sqlite3_stmt* stmt) : s(stmt) {}
  // A statement left in the middle of its rows keeps its read transaction open and refuses new
  // bindings, so it is reset first. Clearing then drops the pointers to the caller's text, which
  // may be gone before the next use.
  ~StatementUse() {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
  }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
};

std::string columnText(sqlite3_stmt* s, int col) {
  // NULL becomes an empty string. The length is asked for after the text, as the bytes of its
  // UTF-8 form, so a zero byte inside does not cut it short.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  return p == nullptr ? std::string()
                      : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
}

// The values stay the caller's until the statement is reset.
void bindValues(sqlite3_stmt* s, const std::vector<SqlValue>& values) {
  // SQLite numbers parameters from 1, so values[0] is ?1.
  int col = 1;
  for (const SqlValue& v : values) {
    if (const auto* n = std::get_if<std::int64_t>(&v)) {
      sqlite3_bind_int64(s, col++, *n);
    } else {
      const std::string& t = std::get<std::string>(v);
      sqlite3_bind_text(s, col++, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
  }
}

// The columns of a SessionRow from `first` on.
SessionRow sessionRow(sqlite3_stmt* s, int first = 0) {
  // The order is that of the column list that sessionPageSql() and sessionDetailSql() both start
  // with.
  return SessionRow{.id = columnText(s, first),
                    .first_at = columnText(s, first + 1),
                    .last_at = columnText(s, first + 2),
                    .reports = sqlite3_column_int64(s, first + 3),
                    .spins = sqlite3_column_int64(s, first + 4),
                    .start = sqlite3_column_int64(s, first + 5),
                    .final = sqlite3_column_int64(s, first + 6),
                    .lowest = sqlite3_column_int64(s, first + 7),
                    .highest = sqlite3_column_int64(s, first + 8),
                    .version = columnText(s, first + 9)};
}

// Why the file could not be opened, as the system says it. SQLite's own last system error is that
// of its last try, which for a new file in a folder without write permission is the read-only
// retry's "No such file or directory": the folder is asked first.
std::string cannotOpenCause(const std::string& path, sqlite3* db) {
#ifndef _WIN32
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent path: the file would be made in the current folder.
    if (folder.empty()) folder = ".";
    if (access(folder.c_str(), W_OK) != 0)
      return std::strerror(errno) + std::string(" in the folder ") + folder;
  }
#else
  (void)path;  // Windows: SQLite's own last error names the cause
#endif
  // 0 means there is no system error to name; the empty result makes the caller add nothing.
  const int os = db != nullptr ? sqlite3_system_errno(db) : 0;
  return os != 0 ? std::string(std::strerror(os)) : std::string();
}

}  // namespace

SqliteStore::SqliteStore(const std::string& path) : path_(path) {
  // NOMUTEX turns off SQLite's own lock on the connection, so once the constructor is done every
  // use of db_ or its statements must hold mutex_.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    // "unable to open database file" says nothing of the cause; the system's error does.
    if (const std::string cause = cannotOpenCause(path, db_); !cause.empty()) why += " (" + cause + ")";
    // A failed open can still leave a handle that has to be closed. The destructor does not run
    // when the constructor throws, so that happens here, after the message has been copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + why);
  }
  // SQLite opens a write-protected file read-only rather than failing, even when asked for read
  // and write. This test refuses it at the start instead of at the first report.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path +
                             ": the file is read-only (no permission to write it)");
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    // Switching to WAL takes the file's exclusive lock, and SQLite answers "busy" at once rather
    // than through the busy handler when another connection opens the same new file meanwhile.
    for (int tries = 0;; ++tries) {
      const int rc = sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
      if (rc == SQLITE_OK) break;
      // After 500 waits of 10 ms, about 5 seconds, or on any other error, exec() runs the
      // statement once more to throw with SQLite's message. Should that run succeed, the next turn
      // finds WAL set and leaves the loop.
      if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || tries >= 500) exec("PRAGMA journal_mode = WAL");
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // In WAL mode, FULL syncs the log at each commit; with NORMAL, a power cut could take back the
    // last commits, though add() promises a stored report.
    exec("PRAGMA synchronous = FULL");
    migrate();
    insert_ = prepare(
        "INSERT INTO reports (received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    count_ = prepare("SELECT COUNT(*) FROM reports");
    all_ = prepare(
        "SELECT received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver "
        "FROM reports ORDER BY seq");
    sessions_ = prepare(
        "SELECT r.id, c.n, r.stat, r.finish, r.received_at "
        "FROM (SELECT id, COUNT(*) AS n, MAX(seq) AS last FROM reports GROUP BY id) AS c "
        "JOIN reports AS r ON r.seq = c.last ORDER BY c.last");
    insertSession_ = prepare(insertNewSessionSql('?').c_str());
    storedSession_ = prepare(storedSessionSql('?').c_str());
    updateSession_ = prepare(newerReportUpdateSql('?').c_str());
    addToTotals_ = prepare(addToShardZeroSql().c_str());
    // page_[i] belongs to kSessionOrders[i]; sessionPage() finds its statement by that position.
    for (std::size_t i = 0; i < std::size(kSessionOrders); ++i)
      page_[i] = prepare(sessionPageSql(kSessionOrders[i], '?').c_str());
    detail_ = prepare(sessionDetailSql('?').c_str());
    totals_ = prepare(totalsSql().c_str());
    revision_ = prepare(revisionSql().c_str());
    curves_[0] = prepare(sessionCurvesSql(false).c_str());
    curves_[1] = prepare(sessionCurvesSql(true).c_str());
  } catch (const std::exception& e) {
    // sqlite3_close() refuses to close while statements are left, so they go first. Those not
    // prepared yet must be null, which sqlite3_finalize() ignores.
    finalizeAll();
    sqlite3_close(db_);
    // Name the file: "file is not a database" alone does not say which.
    std::string why = e.what();
    // exec() and prepare() put "database: " in front; without this the message would read "cannot
    // use database x: database: ...".
    if (why.rfind("database: ", 0) == 0) why.erase(0, std::string_view("database: ").size());
    throw std::runtime_error("cannot use database " + path + ": " + why);
  }
}

SqliteStore::~SqliteStore() {
  finalizeAll();
  sqlite3_close(db_);
}

// Each statement the constructor prepares has to be listed here, or the connection cannot be
// closed after it.
void SqliteStore::finalizeAll() {
  for (sqlite3_stmt* s : {insert_, count_, all_, sessions_, insertSession_, storedSession_, updateSession_,
                          addToTotals_, detail_, totals_, revision_})
    sqlite3_finalize(s);
  for (sqlite3_stmt* s : page_) sqlite3_finalize(s);
  for (sqlite3_stmt* s : curves_) sqlite3_finalize(s);
}

void SqliteStore::exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    // The message is copied before it is freed; when SQLite gives none, the connection's last
    // error is used.
    const std::string why = err != nullptr ? err : sqlite3_errmsg(db_);
    sqlite3_free(err);
    throw std::runtime_error("database: " + why);
  }
}

// The caller owns the statement and has to finalize it. When preparing fails there is nothing to
// release.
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
    // Finalized before the check, so that neither the throw nor the return leaves it open.
    sqlite3_finalize(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
      throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    return v;
  };
  auto hasTable = [&](const char* sql) { return single(sql).value_or(0) > 0; };

  // IMMEDIATE takes the write lock before the version is read. A second server waits here, then
  // finds the version the first one wrote and skips the steps; with a plain BEGIN both could read
  // 0.
  exec("BEGIN IMMEDIATE");
  try {
    std::optional<std::int64_t> version;
    if (hasTable("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_version'")) {
      version = single("SELECT version FROM schema_version WHERE one = 1");
    }
    // The bool turns into the version: 1 when there is a reports table, 0 for an empty file. A
    // version table without its row is judged the same way.
    if (!version)
      version = hasTable("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'reports'");
    if (*version > kSchemaVersion) throw std::runtime_error(newerSchemaMessage(*version));
    if (*version < 0)
      throw std::runtime_error("the database has an invalid schema version " + std::to_string(*version));
    // Each step raises the schema by one version: version 0 runs both, 1 only the second, 2
    // neither.
    if (*version < 1) exec(kReportsTable);
    if (*version < 2) addSessionTable();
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
    // The result is ignored: SQLite may have rolled back by itself, and the first error is the one
    // to report. Tables made in the transaction disappear with it.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Schema version 2: the session table, filled from the reports already stored.
void SqliteStore::addSessionTable() {
  // Runs inside migrate()'s transaction. For a new file the source has no rows, and only the
  // tables and totals of 0 are made.
  for (const std::string& sql : sessionTableSchema()) exec(sql.c_str());
  sqlite3_stmt* source = prepare(sessionBackfillSourceSql().c_str());
  sqlite3_stmt* insertRow = nullptr;
  try {
    insertRow = prepare(insertNewSessionSql('?').c_str());
    int rc = 0;
    while ((rc = sqlite3_step(source)) == SQLITE_ROW) {
      // Only the members that sessionRowValues() and countResults() need are filled.
      StoredReport latest;
      latest.received_at = columnText(source, 4);
      latest.id = columnText(source, 0);
      latest.stat = columnText(source, 6);
      latest.start = sqlite3_column_int64(source, 7);
      latest.finish = sqlite3_column_int64(source, 8);
      latest.min = sqlite3_column_int64(source, 9);
      latest.max = sqlite3_column_int64(source, 10);
      latest.ver = columnText(source, 11);
      std::vector<SqlValue> values =
          sessionRowValues(latest, sqlite3_column_int64(source, 3), countResults(latest.stat));
      // sessionRowValues() describes a session with a single report; entries 1, 2 and 5 are
      // replaced by the real first seq, first arrival and number of reports.
      values[1] = sqlite3_column_int64(source, 1);
      values[2] = columnText(source, 2);
      values[5] = sqlite3_column_int64(source, 5);
      bindValues(insertRow, values);
      // The bindings point into values, which ends with this turn of the loop, so the statement is
      // reset and cleared straight away.
      const int done = sqlite3_step(insertRow);
      sqlite3_reset(insertRow);
      sqlite3_clear_bindings(insertRow);
      if (done != SQLITE_ROW && done != SQLITE_DONE)  // a row: the one it inserted
        throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  } catch (...) {
    sqlite3_finalize(source);
    sqlite3_finalize(insertRow);
    throw;
  }
  sqlite3_finalize(source);
  sqlite3_finalize(insertRow);
  // The totals are summed from the session rows, so this has to follow the loop. SQLite uses shard
  // 0 alone, hence 1.
  for (const std::string& sql : totalsBackfillSql(1)) exec(sql.c_str());
}

void SqliteStore::add(const StoredReport& r) {
  commits_.add(r);
}

// All or nothing: one report that fails takes the whole batch back. The pointers must stay valid
// until the call returns.
void SqliteStore::writeBatch(const std::vector<const StoredReport*>& reports) {
  std::lock_guard lock(mutex_);
  // A report and its session's row go in together.
  exec("BEGIN IMMEDIATE");
  try {
    // Gathered over the batch so that the totals are written once. Two reports of one new session,
    // with 3 and then 5 spins, add 3 and then 2, because the second finds the row the first has
    // just written.
    TotalChanges changes;
    for (const StoredReport* r : reports) insert(*r, changes);
    StatementUse use(addToTotals_);
    int col = 1;
    // Bound in the order of kTotalNames, from which addToShardZeroSql() numbers its markers;
    // totals without a change get 0.
    for (std::int64_t change : changes.byName()) sqlite3_bind_int64(addToTotals_, col++, change);
    if (sqlite3_step(addToTotals_) != SQLITE_DONE)
      throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Under mutex_, in a transaction.
void SqliteStore::insert(const StoredReport& r, TotalChanges& changes) {
  StatementUse use(insert_);
  // col moves on with each call, so the calls below must keep the column order of insert_. The
  // text is not copied: r has to outlive use.
  int col = 1;
  auto text = [&](const std::string& v) {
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
  // One writer: this report has the highest seq of its session.
  const std::int64_t seq = sqlite3_last_insert_rowid(db_);
  const NumberCounts counts = countResults(r.stat);
  const std::vector<SqlValue> session = sessionRowValues(r, seq, counts);
  std::optional<StoredSession> before;
  {
    // The old figures are read before the row is written below; read afterwards, they would equal
    // the new ones and the totals would not change. The block resets the statement before that
    // write.
    StatementUse useStored(storedSession_);
    sqlite3_bind_text(storedSession_, 1, r.id.data(), static_cast<int>(r.id.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(storedSession_);
    if (rc == SQLITE_ROW) {
      before.emplace();
      before->lastSeq = sqlite3_column_int64(storedSession_, 0);
      before->spins = sqlite3_column_int64(storedSession_, 1);
      before->final = sqlite3_column_int64(storedSession_, 2);
      for (int n = 0; n < 37; ++n)
        before->counts[static_cast<std::size_t>(n)] = sqlite3_column_int64(storedSession_, 3 + n);
    } else if (rc != SQLITE_DONE) {
      throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
    }
  }
  // Both statements take the same 49 parameters in the same order, so one list of values serves
  // either.
  sqlite3_stmt* write = before ? updateSession_ : insertSession_;
  StatementUse useWrite(write);
  bindValues(write, session);
  const int rc = sqlite3_step(write);
  // The insert has a RETURNING clause and so answers with a row, by which time SQLite has already
  // made the change; the update answers DONE. One step is enough for both.
  if (rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  changes.add(before, counts, r.finish, seq);
}

std::int64_t SqliteStore::count() {
  std::lock_guard lock(mutex_);
  StatementUse use(count_);
  // COUNT gives a row even for an empty table, so anything else is an error.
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
  // The loop ends on an error as well as at the end of the rows; without this test a list cut
  // short would pass for the whole. The other queries check for the same reason.
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return out;
}

std::vector<SessionSummary> SqliteStore::sessions() {
  std::lock_guard lock(mutex_);
  StatementUse use(sessions_);
  std::vector<SessionSummary> out;
  int rc = 0;
  while ((rc = sqlite3_step(sessions_)) == SQLITE_ROW) {
    // Spins are counted here as the '>' signs of the history, so "17>0>32>" gives 3; the session
    // table is not read.
    const std::string stat = columnText(sessions_, 2);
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

namespace korvex::statd {

std::vector<SessionRow> SqliteStore::sessionPage(SessionOrder order, std::int64_t offset,
                                                 std::int64_t limit) {
  // The position in kSessionOrders is the index into page_, so an order missing from that list
  // would lead past its end.
  const auto at =
      std::find(std::begin(kSessionOrders), std::end(kSessionOrders), order) - std::begin(kSessionOrders);
  sqlite3_stmt* s = page_[static_cast<std::size_t>(at)];
  std::lock_guard lock(mutex_);
  StatementUse use(s);
  // The statement takes the limit first, the other way round from this method's arguments.
  sqlite3_bind_int64(s, 1, limit);
  sqlite3_bind_int64(s, 2, offset);
  std::vector<SessionRow> out;
  int rc = 0;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) out.push_back(sessionRow(s));
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return out;
}

std::optional<SessionDetail> SqliteStore::session(const std::string& id) {
  std::lock_guard lock(mutex_);
  StatementUse use(detail_);
  sqlite3_bind_text(detail_, 1, id.data(), static_cast<int>(id.size()), SQLITE_STATIC);
  // The id is the table's primary key, so there is one row at most and one step settles it.
  const int rc = sqlite3_step(detail_);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return SessionDetail{
      .row = sessionRow(detail_), .stat = columnText(detail_, 10), .graph = columnText(detail_, 11)};
}

// Under mutex_.
std::map<std::string, std::int64_t> SqliteStore::totals() {
  StatementUse use(totals_);
  std::map<std::string, std::int64_t> out;
  int rc = 0;
  while ((rc = sqlite3_step(totals_)) == SQLITE_ROW)
    out[columnText(totals_, 0)] = sqlite3_column_int64(totals_, 1);
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return out;
}

StoreOverview SqliteStore::overview() {
  std::lock_guard lock(mutex_);
  // The sums and the revision are read under one lock, so no report stored through this object
  // comes between them. totals() does not lock by itself and relies on its caller.
  const auto sums = totals();
  StatementUse use(revision_);
  if (sqlite3_step(revision_) != SQLITE_ROW)
    throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return overviewOf(sums, sqlite3_column_int64(revision_, 0));
}

NumberCounts SqliteStore::numberCounts() {
  std::lock_guard lock(mutex_);
  return numberCountsOf(totals());
}

std::vector<SessionCurve> SqliteStore::sessionCurves(bool withGraphs) {
  // Both statements give four columns; without graphs the fourth is empty, so one loop reads
  // either.
  sqlite3_stmt* s = curves_[withGraphs ? 1 : 0];
  std::lock_guard lock(mutex_);
  StatementUse use(s);
  std::vector<SessionCurve> out;
  int rc = 0;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    out.push_back(SessionCurve{.spins = sqlite3_column_int64(s, 0),
                               .start = sqlite3_column_int64(s, 1),
                               .final = sqlite3_column_int64(s, 2),
                               .graph = columnText(s, 3)});
  }
  if (rc != SQLITE_DONE) throw std::runtime_error(std::string("database: ") + sqlite3_errmsg(db_));
  return out;
}

}  // namespace korvex::statd
