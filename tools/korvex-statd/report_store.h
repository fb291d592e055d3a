// The statistics server's database: one SQLite file holding every accepted report, written and
// read only through prepared statements. Safe to call from the server's worker threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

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

class ReportStore {
 public:
  // Opens the file, creating it and its schema when absent; throws std::runtime_error.
  explicit ReportStore(const std::string& path);
  ~ReportStore();
  ReportStore(const ReportStore&) = delete;
  ReportStore& operator=(const ReportStore&) = delete;

  // Stores one report; it is on disk when the call returns. Throws std::runtime_error.
  void add(const StoredReport& report);
  std::int64_t count();
  std::vector<StoredReport> all();  // in the order received
  std::vector<SessionSummary> sessions();

 private:
  void exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* sessions_ = nullptr;
};

}  // namespace korvex::statd
