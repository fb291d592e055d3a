#include "postgres_store.h"

#include "common/fnv1a.h"
#include "session_table.h"
#include "utf8_text.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace korvex::statd {

namespace {

// The reports table and its index (version 0, no tables, to 1), one statement at a time as libpq
// runs them.
const char* const kReportsTable[] = {
    R"sql(
CREATE TABLE IF NOT EXISTS reports (
  seq         BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  received_at TEXT   NOT NULL,
  cookie      TEXT   NOT NULL,
  id          TEXT   NOT NULL,
  stat        TEXT   NOT NULL,
  start       BIGINT NOT NULL,
  min         BIGINT NOT NULL,
  max         BIGINT NOT NULL,
  finish      BIGINT NOT NULL,
  graph       TEXT   NOT NULL,
  debug       TEXT   NOT NULL,
  ver         TEXT   NOT NULL
))sql",
    "CREATE INDEX IF NOT EXISTS reports_by_id ON reports (id, seq)"};
static_assert(kSchemaVersion == 2, "one upgrade step per schema version");

// One row at most: the primary key can only be 1.
constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS schema_version (one SMALLINT PRIMARY KEY CHECK (one = 1), version INTEGER "
    "NOT NULL)";

// Held for the schema transaction: servers starting together create the schema one after another.
constexpr const char* kSchemaLockKey = "7215502318800412017";
// Plus a shard: held while a transaction adds to that shard's totals.
constexpr std::int64_t kTotalsLockBase = 7215502318800413000;
// With a hash of a session's id (the two-key space, apart from the keys above): held while a
// transaction stores that session's reports.
constexpr const char* kSessionLockClass = "1263424840";

constexpr const char* kCount = "SELECT COUNT(*) FROM reports";
constexpr const char* kAll =
    "SELECT received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver FROM reports ORDER BY "
    "seq";
constexpr const char* kSessions =
    "SELECT r.id, c.n, r.stat, r.finish, r.received_at "
    "FROM (SELECT id, COUNT(*) AS n, MAX(seq) AS last FROM reports GROUP BY id) AS c "
    "JOIN reports AS r ON r.seq = c.last ORDER BY c.last";

std::string pageStatement(SessionOrder order) {
  const auto at =
      std::find(std::begin(kSessionOrders), std::end(kSessionOrders), order) - std::begin(kSessionOrders);
  return "kx_page_" + std::to_string(at);
}

// Every connection has these prepared under these names.
const std::vector<std::pair<std::string, std::string>>& statements() {
  static const std::vector<std::pair<std::string, std::string>> all = [] {
    std::vector<std::pair<std::string, std::string>> s = {
        {"kx_count", kCount},
        {"kx_all", kAll},
        {"kx_sessions", kSessions},
        {"kx_report", reportWithSessionSql()},
        {"kx_session_new", insertNewSessionSql('$')},
        {"kx_session_update", lockedSessionUpdateSql()},
        {"kx_totals_add", addToTotalsSql()},
        {"kx_shard_lock", "SELECT pg_advisory_xact_lock($1::bigint)"},
        // Taken in the order of the keys: since 9.6, PostgreSQL calls a SELECT's volatile
        // functions after its ORDER BY has sorted the rows. A key given twice is taken twice by
        // the same transaction, which does not wait for itself.
        {"kx_session_locks", std::string("SELECT pg_advisory_xact_lock(") + kSessionLockClass +
                                 ", k) FROM unnest($1::integer[]) AS k ORDER BY k"},
        {"kx_detail", sessionDetailSql('$')},
        {"kx_totals", totalsSql()},
        {"kx_revision", revisionSql()},
        {"kx_curves", sessionCurvesSql(false)},
        {"kx_curves_graphs", sessionCurvesSql(true)},
    };
    for (SessionOrder order : kSessionOrders)
      s.emplace_back(pageStatement(order), sessionPageSql(order, '$'));
    return s;
  }();
  return all;
}

struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// libpq's messages end in a newline and may run over several lines: one line for the log.
std::string oneLine(const char* text) {
  std::string s = text != nullptr ? text : "";
  for (char& c : s) {
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  }
  s.erase(std::unique(s.begin(), s.end(), [](char a, char b) { return a == ' ' && b == ' '; }), s.end());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// SQLSTATEs that say the server is away or going away for now rather than refusing the statement:
// connection exceptions (08...), shutdown and start-up (57P0x), too many connections (53300), a
// statement cut off by statement_timeout (57014).
bool unavailableState(const char* state) {
  if (state == nullptr) return false;
  const std::string s = state;
  return s.rfind("08", 0) == 0 || s == "57P01" || s == "57P02" || s == "57P03" || s == "53300" ||
         s == "57014";
}

// A failed connection attempt that will keep failing however often it is tried: the server
// refused who we are or what we asked for (a password, no such database or user, no permission).
// Anything else (nobody listens, a time-out, the server starting, stopping or full) may pass.
bool lastingConnectFailure(PGconn* c, const std::string& message) {
  if (PQconnectionNeedsPassword(c) != 0) return true;
  for (const char* lasting : {"authentication failed", "no pg_hba.conf entry", "does not exist",
                              "permission denied", "not permitted", "invalid"}) {
    if (message.find(lasting) != std::string::npos) return true;
  }
  return false;
}

// Throws for a statement that failed: StoreUnavailable when the connection broke or the server
// said it is going away or busy, std::runtime_error for anything else.
[[noreturn]] void throwFailure(PGconn* c, const PGresult* r, const std::string& where) {
  const std::string why = oneLine(r != nullptr ? PQresultErrorMessage(r) : PQerrorMessage(c));
  if (PQstatus(c) != CONNECTION_OK ||
      unavailableState(r != nullptr ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr)) {
    throw StoreUnavailable(where + ": " + why);
  }
  throw std::runtime_error(where + ": " + why);
}

bool succeeded(const PGresult* r) {
  const ExecStatusType status = r != nullptr ? PQresultStatus(r) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

std::int64_t toInt(const char* text) {
  std::int64_t v = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto [ptr, ec] = std::from_chars(text, end, v);
  if (ec != std::errc() || ptr != end)
    throw std::runtime_error(std::string("database: not a number: ") + text);
  return v;
}

// The text with every occurrence of the password replaced by "***".
std::string withoutPassword(std::string text, const std::string& password) {
  if (password.empty()) return text;
  for (std::size_t at = text.find(password); at != std::string::npos; at = text.find(password, at + 3)) {
    text.replace(at, password.size(), "***");
  }
  return text;
}

std::string percentSlashes(const std::string& s) {
  std::string out;
  for (char c : s) out += c == '/' ? std::string("%2F") : std::string(1, c);
  return out;
}

}  // namespace

std::string describePostgresAddress(const std::string& uri) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
  PQfreemem(err);  // may name the address, password and all
  if (opts == nullptr) return "postgresql://(an address libpq cannot read)";
  std::string user, host, hostaddr, port, dbname;
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string key = o->keyword;
    if (key == "user") user = o->val;
    if (key == "host") host = o->val;
    if (key == "hostaddr") hostaddr = o->val;
    if (key == "port") port = o->val;
    if (key == "dbname") dbname = o->val;
  }
  PQconninfoFree(opts);
  std::string out = "postgresql://";
  if (!user.empty()) out += user + "@";
  out += percentSlashes(host.empty() ? hostaddr : host);
  if (!port.empty()) out += ":" + port;
  if (!dbname.empty()) out += "/" + dbname;
  return out;
}

// A connection of the pool for the length of one call. A call that finds the connection broken
// marks it so, and it is dropped instead of going back to the pool.
class PostgresStore::Lease {
 public:
  explicit Lease(PostgresStore& store) : store_(store), c_(store.acquire()) {}
  ~Lease() { store_.release(c_, broken_); }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  // Runs a prepared statement; the result when it succeeded, else throws StoreUnavailable (the
  // connection is dropped) or std::runtime_error.
  Result run(const std::string& name, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    Result r(PQexecPrepared(c_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                            nullptr, 0));
    check(r);
    return r;
  }

  // A statement without parameters (BEGIN, COMMIT).
  void exec(const char* sql) { check(Result(PQexec(c_, sql))); }

  // Statements sent together and answered together (libpq's pipeline mode): one round trip to the
  // server for all of them. A call without parameters and with a name that starts with a capital
  // letter is plain SQL (BEGIN, COMMIT); others are prepared statements. Gives the results in order,
  // or throws for the first that failed; then the connection is dropped, as its state is unsure.
  struct Call {
    std::string name;
    std::vector<std::string> params;
  };
  std::vector<Result> pipeline(const std::vector<Call>& calls) {
    std::vector<Result> results;
    try {
      if (PQenterPipelineMode(c_) != 1) throwFailure(c_, nullptr, "database " + store_.description_);
      for (const Call& call : calls) {
        std::vector<const char*> values;
        for (const std::string& p : call.params) values.push_back(p.c_str());
        const bool plain = call.params.empty() && !call.name.empty() &&
                           std::isupper(static_cast<unsigned char>(call.name[0]));
        const int sent =
            plain ? PQsendQueryParams(c_, call.name.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                  : PQsendQueryPrepared(c_, call.name.c_str(), static_cast<int>(values.size()), values.data(),
                                        nullptr, nullptr, 0);
        if (sent != 1) throwFailure(c_, nullptr, "database " + store_.description_);
      }
      if (PQpipelineSync(c_) != 1) throwFailure(c_, nullptr, "database " + store_.description_);
      for (std::size_t i = 0; i < calls.size(); ++i) {
        results.emplace_back(PQgetResult(c_));
        if (results.back() == nullptr) throwFailure(c_, nullptr, "database " + store_.description_);
        while (PGresult* extra = PQgetResult(c_)) PQclear(extra);  // the NULL that ends each answer
      }
      const Result sync(PQgetResult(c_));
      if (sync == nullptr || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC || PQexitPipelineMode(c_) != 1)
        throwFailure(c_, sync.get(), "database " + store_.description_);
      for (const Result& r : results) {
        if (!succeeded(r.get())) throwFailure(c_, r.get(), "database " + store_.description_);
      }
    } catch (...) {
      broken_ = true;
      throw;
    }
    return results;
  }

  void check(const Result& r) {
    if (succeeded(r.get())) return;
    try {
      throwFailure(c_, r.get(), "database " + store_.description_);
    } catch (const StoreUnavailable&) {
      broken_ = true;
      throw;
    }
  }

  PGconn* get() const { return c_; }

 private:
  PostgresStore& store_;
  PGconn* c_;
  bool broken_ = false;
};

PostgresStore::PostgresStore(const std::string& uri) : uri_(uri), description_(describePostgresAddress(uri)) {
  char* err = nullptr;
  PQconninfoOption* opts = PQconninfoParse(uri.c_str(), &err);
  if (opts == nullptr) {
    PQfreemem(err);
    throw std::runtime_error("not a PostgreSQL address libpq can read: " + description_ +
                             " (postgresql://[user[:password]@]host[:port]/database[?option=value...])");
  }
  for (PQconninfoOption* o = opts; o->keyword != nullptr; ++o) {
    if (o->val != nullptr && std::string_view(o->keyword) == "password") password_ = o->val;
  }
  PQconninfoFree(opts);
  PGconn* c = connect();
  try {
    migrate(c);
    prepareStatements(c);
  } catch (...) {
    PQfinish(c);
    throw;
  }
  std::lock_guard lock(mutex_);
  idle_.push_back(c);
  open_ = 1;
}

PostgresStore::~PostgresStore() {
  for (PGconn* c : idle_) PQfinish(c);
}

PGconn* PostgresStore::connect() {
  // Our defaults come first: what the URI says itself takes their place.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"5", "korvex-statd", uri_.c_str(), nullptr};
  PGconn* c = PQconnectdbParams(keys, values, 1);
  if (c == nullptr) throw std::runtime_error("database: out of memory");
  if (PQstatus(c) != CONNECTION_OK) {
    const std::string why = withoutPassword(oneLine(PQerrorMessage(c)), password_);
    const bool lasting = lastingConnectFailure(c, why);
    PQfinish(c);
    const std::string message = "cannot connect to the database " + description_ + ": " + why;
    if (lasting) throw std::runtime_error(message);
    throw StoreUnavailable(message);
  }
  // libpq would print the server's notices ("already exists, skipping") on standard error, among
  // the log lines: they say nothing the log needs.
  PQsetNoticeProcessor(
      c, [](void*, const char*) {}, nullptr);
  try {
    // No statement waits for ever (a lock, a server that stopped answering).
    Result set(PQexec(c, "SET statement_timeout = 10000"));
    if (!succeeded(set.get())) throwFailure(c, set.get(), "database " + description_);
  } catch (...) {
    PQfinish(c);
    throw;
  }
  return c;
}

void PostgresStore::prepareStatements(PGconn* c) {
  for (const auto& [name, sql] : statements()) {
    Result r(PQprepare(c, name.c_str(), sql.c_str(), 0, nullptr));
    if (!succeeded(r.get())) throwFailure(c, r.get(), "database " + description_);
  }
}

// Brings the schema to kSchemaVersion in one transaction under an advisory lock, so that servers
// starting together neither create it twice nor see it half made. A database with the reports
// table and no version table is version 1.
void PostgresStore::migrate(PGconn* c) {
  auto exec = [&](const char* sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& p : params) values.push_back(p.c_str());
    Result r(
        PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    if (!succeeded(r.get())) throwFailure(c, r.get(), "database " + description_);
    return r;
  };
  exec("BEGIN");
  try {
    exec("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLockKey});
    const Result tables =
        exec("SELECT to_regclass('schema_version') IS NOT NULL, to_regclass('reports') IS NOT NULL");
    std::optional<std::int64_t> version;
    if (std::string(PQgetvalue(tables.get(), 0, 0)) == "t") {
      const Result v = exec("SELECT version FROM schema_version WHERE one = 1");
      if (PQntuples(v.get()) > 0) version = toInt(PQgetvalue(v.get(), 0, 0));
    }
    if (!version) version = std::string(PQgetvalue(tables.get(), 0, 1)) == "t" ? 1 : 0;
    if (*version > kSchemaVersion) throw std::runtime_error(newerSchemaMessage(*version));
    if (*version < 0)
      throw std::runtime_error("the database has an invalid schema version " + std::to_string(*version));
    if (*version < 1) {
      for (const char* sql : kReportsTable) exec(sql);
    }
    if (*version < 2) {
      // The session table, filled from the reports already stored.
      for (const std::string& sql : sessionTableSchema()) exec(sql.c_str());
      const Result source = exec(sessionBackfillSourceSql().c_str());
      const std::string upsert = insertNewSessionSql('$');
      for (int i = 0; i < PQntuples(source.get()); ++i) {
        auto text = [&](int col) {
          return std::string(PQgetvalue(source.get(), i, col), PQgetlength(source.get(), i, col));
        };
        auto integer = [&](int col) { return toInt(PQgetvalue(source.get(), i, col)); };
        StoredReport latest;
        latest.received_at = text(4);
        latest.id = text(0);
        latest.stat = text(6);
        latest.start = integer(7);
        latest.finish = integer(8);
        latest.min = integer(9);
        latest.max = integer(10);
        latest.ver = text(11);
        std::vector<SqlValue> values = sessionRowValues(latest, integer(3), countResults(latest.stat));
        values[1] = integer(1);
        values[2] = text(2);
        values[5] = integer(5);
        std::vector<std::string> params;
        for (const SqlValue& v : values) params.push_back(sqlText(v));
        exec(upsert.c_str(), params);
      }
      for (const std::string& sql : totalsBackfillSql(kTotalsShards)) exec(sql.c_str());
    }
    exec(kVersionTable);
    exec(
        "INSERT INTO schema_version (one, version) VALUES (1, $1::integer) "
        "ON CONFLICT (one) DO UPDATE SET version = EXCLUDED.version",
        {std::to_string(kSchemaVersion)});
    exec("COMMIT");
  } catch (...) {
    Result(PQexec(c, "ROLLBACK"));
    throw;
  }
}

PGconn* PostgresStore::acquire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!freed_.wait_for(lock, kPoolWait, [this] { return !idle_.empty() || open_ < kMaxConnections; })) {
      throw StoreUnavailable("database " + description_ + ": all " + std::to_string(kMaxConnections) +
                             " connections stayed busy for " + std::to_string(kPoolWait.count()) + " s");
    }
    if (idle_.empty()) break;
    PGconn* c = idle_.back();
    idle_.pop_back();
    // An idle connection has nothing to read: if it has, the server has closed it or is about to
    // (it stopped, or restarted since). Such a one is dropped rather than failing a call.
    pollfd p{.fd = PQsocket(c), .events = POLLIN, .revents = 0};
    if (PQstatus(c) == CONNECTION_OK && p.fd >= 0 && ::poll(&p, 1, 0) == 0) return c;
    PQfinish(c);
    --open_;
  }
  ++open_;  // this one is being made: counted before, so the pool never grows past its size
  lock.unlock();
  PGconn* c = nullptr;
  try {
    c = connect();
    prepareStatements(c);
    return c;
  } catch (...) {
    PQfinish(c);
    lock.lock();
    --open_;
    freed_.notify_one();
    throw;
  }
}

void PostgresStore::release(PGconn* c, bool broken) {
  std::lock_guard lock(mutex_);
  if (broken) {
    PQfinish(c);
    --open_;
  } else {
    idle_.push_back(c);
  }
  freed_.notify_one();
}

void PostgresStore::add(const StoredReport& r) {
  // libpq passes text parameters as C strings: a NUL byte would cut the value short unseen. The
  // server takes only UTF-8 without control characters for these.
  for (const auto& [field, value] :
       {std::pair{"id", &r.id}, std::pair{"ver", &r.ver}, std::pair{"cookie", &r.cookie}}) {
    if (value->find('\0') != std::string::npos) {
      throw std::runtime_error(std::string("the report's \"") + field +
                               "\" has a NUL byte, which PostgreSQL cannot store");
    }
  }
  // The debug text is the program's diagnostics, taken as it comes: what PostgreSQL's text cannot
  // hold (NUL bytes, bytes that are not UTF-8) is stored as U+FFFD rather than losing the report.
  if (r.debug.find('\0') != std::string::npos || !isUtf8Text(r.debug)) {
    StoredReport copy = r;
    copy.debug = utf8TextOf(r.debug);
    return commits_.add(copy);
  }
  commits_.add(r);
}

void PostgresStore::writeBatch(const std::vector<const StoredReport*>& reports) {
  Lease lease(*this);
  // First the locks of the batch's sessions, in the order of their keys; then the reports and
  // their sessions' rows; then a shard of the totals. Transactions of several servers take their
  // locks in one order and cannot deadlock: the rows alone could not give one, as a row that is
  // missing when it is read is only locked when it is made, after the rows that were there. A
  // session's row is locked as it is read, so what it adds to the totals is reckoned from its
  // committed figures.
  try {
    std::vector<const StoredReport*> ordered = reports;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto* a, const auto* b) { return a->id < b->id; });
    // A hash of the id: the same on every server that shares the database, whatever it runs on.
    std::vector<std::string> keys;
    for (const StoredReport* r : ordered)
      keys.push_back(std::to_string(static_cast<std::int32_t>(fnv1a(r->id))));
    TotalChanges changes;
    auto figures = [](const PGresult* row, int first) {
      StoredSession before;
      before.lastSeq = toInt(PQgetvalue(row, 0, first));
      before.spins = toInt(PQgetvalue(row, 0, first + 1));
      before.final = toInt(PQgetvalue(row, 0, first + 2));
      for (int n = 0; n < 37; ++n)
        before.counts[static_cast<std::size_t>(n)] = toInt(PQgetvalue(row, 0, first + 3 + n));
      return before;
    };
    // Each report and its session's row in one statement, all of them in one round trip.
    std::vector<Lease::Call> calls = {{"BEGIN", {}}, {"kx_session_locks", {sqlArray(keys)}}};
    std::vector<NumberCounts> counts;  // of each report's results, read once
    for (const StoredReport* r : ordered) {
      const NumberCounts& count = counts.emplace_back(countResults(r->stat));
      Lease::Call& call = calls.emplace_back(Lease::Call{"kx_report", {}});
      call.params = {r->received_at,
                     r->cookie,
                     r->id,
                     r->stat,
                     std::to_string(r->start),
                     std::to_string(r->min),
                     std::to_string(r->max),
                     std::to_string(r->finish),
                     r->graph,
                     r->debug,
                     r->ver,
                     std::to_string(std::accumulate(count.begin(), count.end(), std::int64_t{0}))};
      for (std::int64_t c : count) call.params.push_back(std::to_string(c));
    }
    const std::vector<Result> answers = lease.pipeline(calls);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      // A session without a row gets one.
      const StoredReport* r = ordered[i];
      const Result& stored = answers[i + 2];
      const std::int64_t seq = toInt(PQgetvalue(stored.get(), 0, 0));
      if (PQgetisnull(stored.get(), 0, 1) == 0) {
        changes.add(figures(stored.get(), 1), counts[i], r->finish, seq);
        continue;
      }
      std::vector<std::string> row;
      for (const SqlValue& v : sessionRowValues(*r, seq, counts[i])) row.push_back(sqlText(v));
      if (PQntuples(lease.run("kx_session_new", row).get()) > 0) {
        changes.add(std::nullopt, counts[i], r->finish, seq);
        continue;
      }
      // An earlier report of the same session in this batch made the row: it is there now.
      const Result before = lease.run("kx_session_update", row);
      if (PQntuples(before.get()) == 0)
        throw std::runtime_error("database: the session row of " + r->id + " went away");
      changes.add(figures(before.get(), 0), counts[i], r->finish, seq);
    }
    // The totals of a shard of their own, as far as the shards go round: servers that store at
    // once add to different rows. The shard's advisory lock comes last and alone, so no two
    // transactions wait for each other's locks in turn.
    std::vector<std::string> names, amounts;
    for (const auto& [name, change] : changes.nonZero()) {
      names.push_back(name);
      amounts.push_back(std::to_string(change));
    }
    std::vector<Lease::Call> last;
    if (!names.empty()) {
      const int shard = static_cast<int>(nextShard_++ % kTotalsShards);
      last.push_back({"kx_shard_lock", {std::to_string(kTotalsLockBase + shard)}});
      last.push_back({"kx_totals_add", {std::to_string(shard), sqlArray(names), sqlArray(amounts)}});
    }
    last.push_back({"COMMIT", {}});
    lease.pipeline(last);
  } catch (...) {
    // A failed pipeline has dropped its connection, and the server rolls back with it.
    if (PQstatus(lease.get()) == CONNECTION_OK && PQpipelineStatus(lease.get()) == PQ_PIPELINE_OFF)
      Result(PQexec(lease.get(), "ROLLBACK"));
    throw;
  }
}

std::int64_t PostgresStore::count() {
  Lease lease(*this);
  const Result r = lease.run("kx_count");
  return toInt(PQgetvalue(r.get(), 0, 0));
}

std::vector<StoredReport> PostgresStore::all() {
  Lease lease(*this);
  const Result r = lease.run("kx_all");
  std::vector<StoredReport> out;
  const int rows = PQntuples(r.get());
  out.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    auto text = [&](int col) {
      return std::string(PQgetvalue(r.get(), i, col), PQgetlength(r.get(), i, col));
    };
    auto integer = [&](int col) { return toInt(PQgetvalue(r.get(), i, col)); };
    out.push_back(StoredReport{
        .received_at = text(0),
        .cookie = text(1),
        .id = text(2),
        .stat = text(3),
        .start = integer(4),
        .min = integer(5),
        .max = integer(6),
        .finish = integer(7),
        .graph = text(8),
        .debug = text(9),
        .ver = text(10),
    });
  }
  return out;
}

std::vector<SessionSummary> PostgresStore::sessions() {
  Lease lease(*this);
  const Result r = lease.run("kx_sessions");
  std::vector<SessionSummary> out;
  const int rows = PQntuples(r.get());
  for (int i = 0; i < rows; ++i) {
    const std::string stat(PQgetvalue(r.get(), i, 2), PQgetlength(r.get(), i, 2));
    out.push_back(SessionSummary{
        .id = std::string(PQgetvalue(r.get(), i, 0), PQgetlength(r.get(), i, 0)),
        .reports = toInt(PQgetvalue(r.get(), i, 1)),
        .spins = static_cast<std::int64_t>(std::count(stat.begin(), stat.end(), '>')),
        .last_credits = toInt(PQgetvalue(r.get(), i, 3)),
        .last_received = std::string(PQgetvalue(r.get(), i, 4), PQgetlength(r.get(), i, 4)),
    });
  }
  return out;
}

namespace {

SessionRow sessionRow(const PGresult* r, int row) {
  auto text = [&](int col) { return std::string(PQgetvalue(r, row, col), PQgetlength(r, row, col)); };
  auto integer = [&](int col) { return toInt(PQgetvalue(r, row, col)); };
  return SessionRow{.id = text(0),
                    .first_at = text(1),
                    .last_at = text(2),
                    .reports = integer(3),
                    .spins = integer(4),
                    .start = integer(5),
                    .final = integer(6),
                    .lowest = integer(7),
                    .highest = integer(8),
                    .version = text(9)};
}

}  // namespace

std::vector<SessionRow> PostgresStore::sessionPage(SessionOrder order, std::int64_t offset,
                                                   std::int64_t limit) {
  Lease lease(*this);
  const Result r = lease.run(pageStatement(order), {std::to_string(limit), std::to_string(offset)});
  std::vector<SessionRow> out;
  for (int i = 0; i < PQntuples(r.get()); ++i) out.push_back(sessionRow(r.get(), i));
  return out;
}

std::optional<SessionDetail> PostgresStore::session(const std::string& id) {
  // Stored ids are UTF-8 without NUL bytes (libpq's parameters are C strings): others name none.
  if (id.find('\0') != std::string::npos || !isUtf8Text(id)) return std::nullopt;
  Lease lease(*this);
  const Result r = lease.run("kx_detail", {id});
  if (PQntuples(r.get()) == 0) return std::nullopt;
  return SessionDetail{.row = sessionRow(r.get(), 0),
                       .stat = std::string(PQgetvalue(r.get(), 0, 10), PQgetlength(r.get(), 0, 10)),
                       .graph = std::string(PQgetvalue(r.get(), 0, 11), PQgetlength(r.get(), 0, 11))};
}

namespace {

std::map<std::string, std::int64_t> totalsOf(const PGresult* r) {
  std::map<std::string, std::int64_t> out;
  for (int i = 0; i < PQntuples(r); ++i) out[PQgetvalue(r, i, 0)] = toInt(PQgetvalue(r, i, 1));
  return out;
}

}  // namespace

StoreOverview PostgresStore::overview() {
  Lease lease(*this);
  const Result totals = lease.run("kx_totals");
  const Result revision = lease.run("kx_revision");
  return overviewOf(totalsOf(totals.get()), toInt(PQgetvalue(revision.get(), 0, 0)));
}

NumberCounts PostgresStore::numberCounts() {
  Lease lease(*this);
  const Result totals = lease.run("kx_totals");
  return numberCountsOf(totalsOf(totals.get()));
}

std::vector<SessionCurve> PostgresStore::sessionCurves(bool withGraphs) {
  Lease lease(*this);
  const Result r = lease.run(withGraphs ? "kx_curves_graphs" : "kx_curves");
  std::vector<SessionCurve> out;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    out.push_back(SessionCurve{.spins = toInt(PQgetvalue(r.get(), i, 0)),
                               .start = toInt(PQgetvalue(r.get(), i, 1)),
                               .final = toInt(PQgetvalue(r.get(), i, 2)),
                               .graph = std::string(PQgetvalue(r.get(), i, 3), PQgetlength(r.get(), i, 3))});
  }
  return out;
}

}  // namespace korvex::statd
