// The statistics server's database, as a port: ReportStore is what the server needs of it, and
// openReportStore() picks the implementation from the address it is given, a SQLite file
// (sqlite_store.h) or a PostgreSQL server (postgres_store.h). Every implementation writes and
// reads only through prepared statements, keeps the version of its schema in the database itself
// and is safe to call from the server's worker threads.
#pragma once

#include <cstdint>
#include <memory>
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

// The database server cannot be reached at the moment (refused, timed out, the connection broke):
// the same call may well succeed a little later, without restarting anything. Any other failure
// is a plain std::runtime_error.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The schema version this program writes and reads (1: the reports table and its index).
inline constexpr int kSchemaVersion = 1;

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
  // Where the reports are, fit for a log line: never a password.
  virtual std::string description() const = 0;
};

// Whether the address names a PostgreSQL server (a libpq URI: postgresql://... or postgres://...)
// rather than a SQLite file.
bool isPostgresAddress(const std::string& address);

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
