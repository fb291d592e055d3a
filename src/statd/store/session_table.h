// The tables both stores keep beside the reports for the dashboard, written in the transaction
// that stores a report, so that the dashboard reads sessions, totals and the wheel's counts without
// going through every history:
//   session_latest    a row per session id with its first and latest report's arrival and the
//                     figures of the latest one, among them how often each number came up;
//   dashboard_totals  the sums over those rows: sessions, spins, final credits, and each number's
//                     count (n0 ... n36), a row each per shard; a total is the sum of its shards.
//                     Several writers add to different shards, so that they do not queue for one
//                     row (PostgreSQL); SQLite, with one writer, adds to shard 0 alone.
// A report is stored with its session's row: on SQLite, the stored row's figures
// (storedSessionSql), then newerReportUpdateSql or, for a new session, insertNewSessionSql; on
// PostgreSQL lockedSessionUpdateSql, or for a new session insertNewSessionSql. TotalChanges then
// says what to add to each total.
// The SQL is the same for SQLite and PostgreSQL but for the parameter markers: ?N or $N.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "report_store.h"

namespace korvex::statd {

// The statements that make the table and its indexes.
std::vector<std::string> sessionTableSchema();

// Every statement on a session row takes these parameters, in order: id, first_seq, first_at,
// last_seq, last_at, reports, spins, start, final, lowest, highest, ver, then the counts of 0 to 36
// (sessionRowValues gives them for a report).
inline constexpr int kSessionRowParameters = 12 + 37;

// The insert of a session's first row; nothing when the id has one already. It gives back a row
// when it inserted.
std::string insertNewSessionSql(char marker);

// A stored session's figures that the totals hold: last_seq, spins, final, n0 ... n36 of the id
// (parameter 1).
std::string storedSessionSql(char marker);

// SQLite's update of a session's row by a report newer than its latest (one writer: a report
// stored later always has the higher seq).
std::string newerReportUpdateSql(char marker);

// PostgreSQL's insert of a report together with the update of its session's row (as
// lockedSessionUpdateSql), in one statement. Parameters: the report's columns received_at, cookie,
// id, stat, start, min, max, finish, graph, debug, ver; its spins; the counts of 0 to 36. Gives the
// report's seq, then the row's figures before (NULLs when the session has no row yet).
std::string reportWithSessionSql();

// PostgreSQL's update of a session's row by a report: the row is locked and its figures before
// the update are given back (none when the session has no row). The report may be older than the
// row's latest, stored meanwhile by another server: the latest figures stay the newer ones, the
// first report the older one.
std::string lockedSessionUpdateSql();
struct StoredSession {
  std::int64_t lastSeq = 0, spins = 0, final = 0;
  NumberCounts counts{};
};

// What storing reports adds to each total, by the totals' names in their order: the rows of the
// totals are locked in one order by every transaction.
class TotalChanges {
 public:
  // A report stored as `seq`, with its results' counts (countResults) and final credit, whose
  // session had the row `before` (none: a new session).
  void add(const std::optional<StoredSession>& before, const NumberCounts& counts, std::int64_t finish,
           std::int64_t seq);
  // The changes that are not 0.
  std::map<std::string, std::int64_t> nonZero() const;
  // Every total's change in the order of kTotalNames.
  std::vector<std::int64_t> byName() const;

 private:
  std::map<std::string, std::int64_t> changes_;
};
// The totals: "sessions", "spins", "final", "n0" ... "n36".
extern const std::vector<std::string> kTotalNames;
// SQLite: adds to every total of shard 0 in one statement. Parameters: what to add to each, in the
// order of kTotalNames.
std::string addToShardZeroSql();
// PostgreSQL: adds to the totals of a shard. Parameters: the shard, the names and what to add to
// each (arrays, sqlArray()).
std::string addToTotalsSql();
std::string sqlArray(const std::vector<std::string>& items);
inline constexpr int kTotalsShards = 16;

// A statement's parameter: SQLite binds it as it is, PostgreSQL takes it as text.
using SqlValue = std::variant<std::int64_t, std::string>;
std::string sqlText(const SqlValue& value);

// The values of a session row statement's parameters for a report stored as `seq`, with its
// results' counts (countResults): the row of a session whose only report it is.
std::vector<SqlValue> sessionRowValues(const StoredReport& report, std::int64_t seq,
                                       const NumberCounts& counts);

// The statements of the dashboard's queries; the columns of a SessionRow come first in its order.
std::string sessionPageSql(SessionOrder order, char marker);  // parameters: limit, offset
std::string sessionDetailSql(char marker);                    // parameter: id; then stat, graph
std::string totalsSql();                                      // name, value of every total
std::string revisionSql();                                    // the latest report's seq
// The totals by name, from the rows totalsSql() gives.
StoreOverview overviewOf(const std::map<std::string, std::int64_t>& totals, std::int64_t revision);
NumberCounts numberCountsOf(const std::map<std::string, std::int64_t>& totals);
std::string sessionCurvesSql(bool withGraphs);  // spins, start, final, graph

// The latest reports of each session as the upgrade to the session table reads them: id,
// first_seq, first_at, last_seq, last_at, reports, stat, start, finish, min, max, ver.
std::string sessionBackfillSourceSql();
// After the backfill: the totals' rows, shard 0 from the session rows, the other shards 0.
std::vector<std::string> totalsBackfillSql(int shards);

// All SessionOrder values, for the stores that prepare a statement per order.
inline constexpr SessionOrder kSessionOrders[] = {
    SessionOrder::NewestFirst,      SessionOrder::OldestFirst,       SessionOrder::MostSpinsFirst,
    SessionOrder::FewestSpinsFirst, SessionOrder::HighestFinalFirst, SessionOrder::LowestFinalFirst};

// How often each number came up in a history "n>n>...n>" (already checked).
NumberCounts countResults(const std::string& stat);

}  // namespace korvex::statd
