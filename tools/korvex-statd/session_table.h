// The tables both stores keep beside the reports for the dashboard, written in the transaction
// that stores a report, so that the dashboard reads sessions, totals and the wheel's counts without
// going through every history:
//   session_latest    a row per session id with its first and latest report's arrival and the
//                     figures of the latest one, among them how often each number came up;
//   dashboard_totals  the sums over those rows: sessions, spins, final credits, and each number's
//                     count (n0 ... n36), a row each.
// A report is stored as: insertNewSessionSql; when the session has a row already, its figures
// (storedSessionSql) and sessionUpsertSql; then TotalChanges says what to add to which total.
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

// The insert of a session's first row; nothing when the id has one already. Its parameters are
// sessionUpsertSql's; it gives back a row when it inserted.
std::string insertNewSessionSql(char marker);

// A stored session's figures that the totals hold: last_seq, spins, final, n0 ... n36 of the id
// (parameter 1), locked for the rest of the transaction on PostgreSQL.
std::string storedSessionSql(char marker, bool lockRow);
struct StoredSession {
  std::int64_t lastSeq = 0, spins = 0, final = 0;
  NumberCounts counts{};
};

// What storing reports adds to each total, by the totals' names in their order: the rows of the
// totals are locked in one order by every transaction.
class TotalChanges {
 public:
  // A report stored as `seq` whose session had the row `before` (none: a new session).
  void add(const std::optional<StoredSession>& before, const StoredReport& report, std::int64_t seq);
  // The changes that are not 0.
  std::map<std::string, std::int64_t> nonZero() const;

 private:
  std::map<std::string, std::int64_t> changes_;
};
// Parameters: the total's name, what to add.
std::string addToTotalSql(char marker);

// The upsert of a session row. Parameters, in order: id, first_seq, first_at, last_seq, last_at,
// reports, spins, start, final, lowest, highest, ver, then the counts of 0 to 36. A row already
// there takes the older first report, the newer latest one and the sum of the report counts, so
// reports stored in any order leave the same row.
std::string sessionUpsertSql(char marker);
inline constexpr int kSessionUpsertParameters = 12 + 37;

// A statement's parameter: SQLite binds it as it is, PostgreSQL takes it as text.
using SqlValue = std::variant<std::int64_t, std::string>;
std::string sqlText(const SqlValue& value);

// The values of sessionUpsertSql's parameters for a report stored as `seq`: the row of a session
// whose only report it is.
std::vector<SqlValue> sessionUpsertValues(const StoredReport& report, std::int64_t seq);

// The statements of the dashboard's queries; the columns of a SessionRow come first in its order.
std::string sessionPageSql(SessionOrder order, char marker);  // parameters: limit, offset
std::string sessionDetailSql(char marker);                     // parameter: id; then stat, graph
std::string totalsSql();  // name, value of every total
std::string revisionSql();  // the latest report's seq
// The totals by name, from the rows totalsSql() gives.
StoreOverview overviewOf(const std::map<std::string, std::int64_t>& totals, std::int64_t revision);
NumberCounts numberCountsOf(const std::map<std::string, std::int64_t>& totals);
std::string sessionCurvesSql(bool withGraphs);  // spins, start, final, graph

// The latest reports of each session as the upgrade to the session table reads them: id,
// first_seq, first_at, last_seq, last_at, reports, stat, start, finish, min, max, ver.
std::string sessionBackfillSourceSql();
// After the backfill: the totals' rows from the session rows.
std::vector<std::string> totalsBackfillSql();

// All SessionOrder values, for the stores that prepare a statement per order.
inline constexpr SessionOrder kSessionOrders[] = {SessionOrder::NewestFirst,       SessionOrder::OldestFirst,
                                                  SessionOrder::MostSpinsFirst,    SessionOrder::FewestSpinsFirst,
                                                  SessionOrder::HighestFinalFirst, SessionOrder::LowestFinalFirst};

// How often each number came up in a history "n>n>...n>" (already checked).
NumberCounts countResults(const std::string& stat);

}  // namespace korvex::statd
