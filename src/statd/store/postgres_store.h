// The report store on a PostgreSQL server, through libpq. Several korvex-statd may share one
// database: each add() is its own committed INSERT, so the database keeps them apart. The worker
// threads share a small pool of connections, made when needed, each used by one thread at a time.
// A connection that breaks is dropped and the call throws StoreUnavailable; the next call connects
// anew, so the store comes back by itself when the server does.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "group_commit.h"
#include "report_store.h"

typedef struct pg_conn PGconn;

namespace korvex::statd {

// "postgresql://user@host:port/database" from a libpq URI, as far as it gives them; no password.
std::string describePostgresAddress(const std::string& uri);

class PostgresStore final : public ReportStore {
 public:
  static constexpr int kMaxConnections = 8;
  // How long a call waits for a connection of the pool when all are busy.
  static constexpr std::chrono::seconds kPoolWait{15};

  // Connects once to create or upgrade the schema. Throws StoreUnavailable when the server cannot
  // be reached, std::runtime_error for anything else.
  explicit PostgresStore(const std::string& uri);
  ~PostgresStore() override;

  void add(const StoredReport& report) override;
  std::int64_t count() override;
  std::vector<StoredReport> all() override;
  std::vector<SessionSummary> sessions() override;
  std::vector<SessionRow> sessionPage(SessionOrder order, std::int64_t offset, std::int64_t limit) override;
  std::optional<SessionDetail> session(const std::string& id) override;
  StoreOverview overview() override;
  NumberCounts numberCounts() override;
  std::vector<SessionCurve> sessionCurves(bool withGraphs) override;
  std::string description() const override { return description_; }

 private:
  class Lease;
  PGconn* connect();
  void migrate(PGconn* c);
  void prepareStatements(PGconn* c);
  PGconn* acquire();
  void release(PGconn* c, bool broken);
  void writeBatch(const std::vector<const StoredReport*>& reports);

  std::string uri_;
  std::string description_;
  std::string password_;  // the URI's, to be cut out of libpq's messages before they are shown
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<PGconn*> idle_;
  int open_ = 0;                        // connections made and not dropped, idle or in use
  std::atomic<unsigned> nextShard_{0};  // of the totals a batch adds to
  GroupCommit commits_{[this](const std::vector<const StoredReport*>& reports) { writeBatch(reports); }};
};

}  // namespace korvex::statd
