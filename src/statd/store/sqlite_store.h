// The report store in one SQLite file (WAL, every commit synced), its statements prepared once and
// used under one lock.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <string>

#include "group_commit.h"
#include "report_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace korvex::statd {

class TotalChanges;

class SqliteStore final : public ReportStore {
 public:
  // Opens the file, creating it and its schema when absent, upgrading an older schema; throws
  // std::runtime_error.
  explicit SqliteStore(const std::string& path);
  ~SqliteStore() override;

  void add(const StoredReport& report) override;
  std::int64_t count() override;
  std::vector<StoredReport> all() override;
  std::vector<SessionSummary> sessions() override;
  std::vector<SessionRow> sessionPage(SessionOrder order, std::int64_t offset, std::int64_t limit) override;
  std::optional<SessionDetail> session(const std::string& id) override;
  StoreOverview overview() override;
  NumberCounts numberCounts() override;
  std::vector<SessionCurve> sessionCurves(bool withGraphs) override;
  std::string description() const override { return path_; }

 private:
  void exec(const char* sql);
  sqlite3_stmt* prepare(const char* sql);
  void migrate();
  void addSessionTable();
  void finalizeAll();
  void insert(const StoredReport& report, TotalChanges& changes);
  std::map<std::string, std::int64_t> totals();
  void writeBatch(const std::vector<const StoredReport*>& reports);

  std::string path_;
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* all_ = nullptr;
  sqlite3_stmt* sessions_ = nullptr;
  sqlite3_stmt* insertSession_ = nullptr;
  sqlite3_stmt* storedSession_ = nullptr;
  sqlite3_stmt* updateSession_ = nullptr;
  sqlite3_stmt* addToTotals_ = nullptr;
  std::array<sqlite3_stmt*, 6> page_{};  // by kSessionOrders
  sqlite3_stmt* detail_ = nullptr;
  sqlite3_stmt* totals_ = nullptr;
  sqlite3_stmt* revision_ = nullptr;
  std::array<sqlite3_stmt*, 2> curves_{};  // without and with the graphs
  GroupCommit commits_{[this](const std::vector<const StoredReport*>& reports) { writeBatch(reports); }};
};

}  // namespace korvex::statd
