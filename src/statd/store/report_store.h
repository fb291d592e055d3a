// The statistics server's database, as a port: ReportStore is what the server needs of it, and
// openReportStore() picks the implementation from the address it is given, a SQLite file
// (sqlite_store.h) or a PostgreSQL server (postgres_store.h). Every implementation writes and
// reads only through prepared statements, keeps the version of its schema in the database itself
// and is safe to call from the server's worker threads.
//
// src/statd/store/ holds this port and what is behind it: the two implementations, their group
// commit (group_commit.h), the tables kept beside the reports for the dashboard (session_table.h)
// and the UTF-8 text they hold (utf8_text.h). The store knows nothing of HTTP, the dashboard or
// StatServer: it includes nothing from the rest of src/statd/. Library korvex_statd_store
// (SQLite, libpq).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvex::statd {

// One report as the client sent it, already checked, plus what the server adds.
struct StoredReport {
  std::string received_at;  // UTC, ISO 8601 with milliseconds
  std::string cookie;       // the server's session cookie of the client
  std::string id, stat;
  std::int64_t start = 0, min = 0, max = 0, finish = 0;
  std::string graph, debug, ver;
  bool operator==(const StoredReport&) const = default;
};

struct SessionSummary {
  std::string id;
  std::int64_t reports = 0;
  std::int64_t spins = 0;         // history length of the session's latest report
  std::int64_t last_credits = 0;  // "finish" of the latest report
  std::string last_received;
};

// A session as the dashboard lists it: the figures of its latest report, and when its first and
// latest reports came.
struct SessionRow {
  std::string id;
  std::string first_at, last_at;  // received_at of its first and latest report
  std::int64_t reports = 0;
  std::int64_t spins = 0;  // history length of the latest report
  std::int64_t start = 0, final = 0, lowest = 0, highest = 0;
  std::string version;
  bool operator==(const SessionRow&) const = default;
};

// The orders the dashboard's table can be sorted in; "time" is the latest report's arrival.
// Ties go by time in the same direction: newest first when the largest come first.
enum class SessionOrder {
  NewestFirst,
  OldestFirst,
  MostSpinsFirst,
  FewestSpinsFirst,
  HighestFinalFirst,
  LowestFinalFirst
};

// One session with its latest report's history ("17>0>32>") and credit series.
struct SessionDetail {
  SessionRow row;
  std::string stat, graph;
};

struct StoreOverview {
  std::int64_t sessions = 0;
  std::int64_t spins = 0;     // over each session's latest report
  std::int64_t finalSum = 0;  // the sum of those reports' final credits
  std::int64_t revision = 0;  // changes whenever a report is stored
};

// A session's part of the credit curve of all sessions end to end.
struct SessionCurve {
  std::int64_t spins = 0, start = 0, final = 0;
  std::string graph;  // its latest report's credit series, when asked for
};

// How often each number 0-36 came up.
using NumberCounts = std::array<std::int64_t, 37>;

// The database server cannot be reached at the moment (refused, timed out, the connection broke):
// the same call may well succeed a little later, without restarting anything. Any other failure
// is a plain std::runtime_error.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The schema version this program writes and reads (1: the reports table and its index; 2: a row
// per session with its latest report's figures and results counts, kept as reports arrive).
inline constexpr int kSchemaVersion = 2;

class ReportStore {
 public:
  virtual ~ReportStore() = default;
  ReportStore() = default;
  ReportStore(const ReportStore&) = delete;
  ReportStore& operator=(const ReportStore&) = delete;

  // Stores one report; it is durably stored when the call returns. Throws StoreUnavailable or
  // std::runtime_error.
  virtual void add(const StoredReport& report) = 0;
  virtual std::int64_t count() = 0;
  virtual std::vector<StoredReport> all() = 0;  // in the order received
  // Per session id: its number of reports and the figures of its latest one, the session whose
  // latest report came first listed first.
  virtual std::vector<SessionSummary> sessions() = 0;
  // The dashboard's queries, over each session's latest report.
  virtual std::vector<SessionRow> sessionPage(SessionOrder order, std::int64_t offset,
                                              std::int64_t limit) = 0;
  virtual std::optional<SessionDetail> session(const std::string& id) = 0;
  virtual StoreOverview overview() = 0;
  virtual NumberCounts numberCounts() = 0;
  // Every session in the order of its first report, with its graph when `withGraphs`.
  virtual std::vector<SessionCurve> sessionCurves(bool withGraphs) = 0;
  // Where the reports are, fit for a log line: never a password.
  virtual std::string description() const = 0;
};

// Whether the address names a PostgreSQL server (a libpq URI: postgresql://... or postgres://...)
// rather than a SQLite file.
bool isPostgresAddress(const std::string& address);

// Why the address cannot be used, when it looks like an attempt at a PostgreSQL address that
// libpq would misread or that is not a URI (a scheme with one slash, "pgsql:", the keyword form
// "host=... dbname=...", a user name or password with reserved characters not percent-encoded);
// nullopt for a usable URI and for anything else, which is a SQLite file's path. The message never
// repeats the address, which may hold a password.
std::optional<std::string> postgresAddressProblem(const std::string& address);

// The address without any password: for a PostgreSQL URI "postgresql://user@host:port/database"
// as far as the URI gives them, for a SQLite file its path.
std::string describeStoreAddress(const std::string& address);

// Opens the store at the address, creating its schema or bringing an older one up to date.
// Throws StoreUnavailable when the database server cannot be reached, std::runtime_error for
// anything else (a bad address, a schema newer than this program knows, a file that cannot be
// opened).
std::unique_ptr<ReportStore> openReportStore(const std::string& address);

// The refusal of a database whose schema is newer than kSchemaVersion.
std::string newerSchemaMessage(std::int64_t found);

}  // namespace korvex::statd
