// The session_latest table both stores keep beside the reports: a row per session id with its
// first and latest report's arrival and the figures of the latest one, among them how often each
// number came up in its history. It is written in the transaction that stores the report, so the
// dashboard reads sessions and the wheel's counts without going through every history.
// The SQL is the same for SQLite and PostgreSQL but for the parameter markers: ?N or $N.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "report_store.h"

namespace korvex::statd {

// The statements that make the table and its indexes.
std::vector<std::string> sessionTableSchema();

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
std::string overviewSql();    // sessions, spins, final sum, revision
std::string numberCountsSql();  // 37 sums
std::string sessionCurvesSql(bool withGraphs);  // spins, start, final, graph

// The latest reports of each session as the upgrade to the session table reads them: id,
// first_seq, first_at, last_seq, last_at, reports, stat, start, finish, min, max, ver.
std::string sessionBackfillSourceSql();

// All SessionOrder values, for the stores that prepare a statement per order.
inline constexpr SessionOrder kSessionOrders[] = {SessionOrder::NewestFirst,       SessionOrder::OldestFirst,
                                                  SessionOrder::MostSpinsFirst,    SessionOrder::FewestSpinsFirst,
                                                  SessionOrder::HighestFinalFirst, SessionOrder::LowestFinalFirst};

// How often each number came up in a history "n>n>...n>" (already checked).
NumberCounts countResults(const std::string& stat);

}  // namespace korvex::statd
