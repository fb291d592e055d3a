/*
 * Writes the SQL text and parameter lists by which the stores keep a row per session and the
 * dashboard's totals beside the reports; it runs no statement itself. A history becomes counts per
 * number, which go into a row's parameters and into TotalChanges, where the figures before and
 * after a report become differences to add to the totals. Stores bind and read by position, so the
 * column lists, parameter numbers and kTotalNames have to keep one order throughout.
 */
#include "session_table.h"

#include <algorithm>
#include <charconv>

namespace korvex::statd {

namespace {

std::string marker(char m, int n) {
  return std::string(1, m) + std::to_string(n);
}

// ("", " BIGINT NOT NULL") gives "n0 BIGINT NOT NULL, n1 BIGINT NOT NULL, ..."; there is no comma
// at either end, so callers add their own.
std::string countColumns(const std::string& prefix, const std::string& suffix) {
  std::string out;
  for (int n = 0; n < 37; ++n) out += (n > 0 ? ", " : "") + prefix + "n" + std::to_string(n) + suffix;
  return out;
}

constexpr const char* kRowColumns =
    "s.id, s.first_at, s.last_at, s.reports, s.spins, s.start, s.final_credit, s.lowest, s.highest, s.ver";

}  // namespace

std::vector<std::string> sessionTableSchema() {
  return {
      "CREATE TABLE IF NOT EXISTS session_latest (\n"
      "  id           TEXT   PRIMARY KEY,\n"
      "  first_seq    BIGINT NOT NULL,\n"
      "  first_at     TEXT   NOT NULL,\n"
      "  last_seq     BIGINT NOT NULL,\n"
      "  last_at      TEXT   NOT NULL,\n"
      "  reports      BIGINT NOT NULL,\n"
      "  spins        BIGINT NOT NULL,\n"
      "  start        BIGINT NOT NULL,\n"
      "  final_credit BIGINT NOT NULL,\n"
      "  lowest       BIGINT NOT NULL,\n"
      "  highest      BIGINT NOT NULL,\n"
      "  ver          TEXT   NOT NULL,\n  " +
          countColumns("", " BIGINT NOT NULL") + "\n)",
      // The table's orders, each with the id, so that skipping to a page reads the index alone;
      // and the curve's columns in the order of the first reports.
      "CREATE INDEX IF NOT EXISTS session_latest_by_last ON session_latest (last_seq, id)",
      "CREATE INDEX IF NOT EXISTS session_latest_by_spins ON session_latest (spins, last_seq, id)",
      "CREATE INDEX IF NOT EXISTS session_latest_by_final ON session_latest (final_credit, last_seq, id)",
      "CREATE INDEX IF NOT EXISTS session_latest_curve ON session_latest (first_seq, spins, start, "
      "final_credit)",
      "CREATE TABLE IF NOT EXISTS dashboard_totals (shard SMALLINT NOT NULL, name TEXT NOT NULL, value "
      "BIGINT NOT "
      "NULL, PRIMARY KEY (shard, name))",
  };
}

std::string insertNewSessionSql(char m) {
  std::string values;
  for (int i = 1; i <= kSessionRowParameters; ++i) values += (i > 1 ? ", " : "") + marker(m, i);
  return "INSERT INTO session_latest (id, first_seq, first_at, last_seq, last_at, reports, spins, start, "
         "final_credit, lowest, highest, ver, " +
         countColumns("", "") + ") VALUES (" + values + ") ON CONFLICT (id) DO NOTHING RETURNING id";
}

std::string storedSessionSql(char m) {
  return "SELECT last_seq, spins, final_credit, " + countColumns("", "") +
         " FROM session_latest WHERE id = " + marker(m, 1);
}

// The totals cover only each session's latest report, so a newer one replaces the share of the one
// before. A row with 3 spins and final credit 50, then a report with 4 and 80, changes spins by 1,
// final by 30 and sessions by 0. Calls add up over a batch.
void TotalChanges::add(const std::optional<StoredSession>& before, const NumberCounts& counts,
                       std::int64_t finish, std::int64_t seq) {
  // A report older than the session's latest (stored meanwhile by another server) changes no figure.
  if (before && before->lastSeq > seq) return;
  std::int64_t spins = 0;
  for (std::size_t n = 0; n < counts.size(); ++n) {
    changes_["n" + std::to_string(n)] += counts[n] - (before ? before->counts[n] : 0);
    spins += counts[n];
  }
  changes_["sessions"] += before ? 0 : 1;
  changes_["spins"] += spins - (before ? before->spins : 0);
  changes_["final"] += finish - (before ? before->final : 0);
}

std::vector<std::int64_t> TotalChanges::byName() const {
  std::vector<std::int64_t> out;
  for (const std::string& name : kTotalNames) {
    // A name that no report touched gives 0, so the list has a value for each parameter of
    // addToShardZeroSql().
    const auto it = changes_.find(name);
    out.push_back(it == changes_.end() ? 0 : it->second);
  }
  return out;
}

std::map<std::string, std::int64_t> TotalChanges::nonZero() const {
  std::map<std::string, std::int64_t> out;
  for (const auto& [name, change] : changes_) {
    if (change != 0) out.emplace(name, change);
  }
  return out;
}

std::string addToShardZeroSql() {
  // Builds CASE name WHEN 'sessions' THEN ?1 WHEN 'spins' THEN ?2 and so on. A name outside
  // kTotalNames would get NULL, which the NOT NULL value column refuses, so shard 0 must hold no
  // others.
  std::string change = "CASE name";
  for (std::size_t i = 0; i < kTotalNames.size(); ++i)
    change += " WHEN '" + kTotalNames[i] + "' THEN ?" + std::to_string(i + 1);
  return "UPDATE dashboard_totals SET value = value + " + change + " END WHERE shard = 0";
}

std::string addToTotalsSql() {
  // unnest() pairs the arrays by position: {n0,spins} with {1,4} gives (n0, 1) and (spins, 4). A
  // name without a row in the shard is passed over with no error.
  return "UPDATE dashboard_totals AS t SET value = t.value + c.change FROM unnest($2::text[], $3::bigint[]) "
         "AS "
         "c(name, change) WHERE t.shard = $1 AND t.name = c.name";
}

std::string sqlArray(const std::vector<std::string>& items) {
  // n0 and n17 give {n0,n17}, no items give {}. Items go in unquoted, which suits names and
  // numbers but not text with commas, braces or quotes.
  std::string out = "{";
  for (const std::string& item : items) out += (out.size() > 1 ? "," : "") + item;
  return out + "}";
}

std::string newerReportUpdateSql(char m) {
  // Parameters 2 and 3, the first report's seq and arrival, are not used, since a later report
  // does not move them; the insert's list of values still fits, with n0 at 13 and n36 at 49.
  std::string set =
      "last_seq = " + marker(m, 4) + ", last_at = " + marker(m, 5) + ", reports = reports + " + marker(m, 6);
  const char* const columns[] = {"spins", "start", "final_credit", "lowest", "highest", "ver"};
  for (int i = 0; i < 6; ++i) set += std::string(", ") + columns[i] + " = " + marker(m, 7 + i);
  for (int n = 0; n < 37; ++n) set += ", n" + std::to_string(n) + " = " + marker(m, 13 + n);
  return "UPDATE session_latest SET " + set + " WHERE id = " + marker(m, 1);
}

namespace {

// What a report gives a session's row, as SQL expressions (parameters or columns).
struct RowSource {
  std::string id, firstSeq, firstAt, lastSeq, lastAt, reports, spins, start, final, lowest, highest, ver;
  int firstCount;  // the parameter of n0; n1 ... follow
};

// The update of the locked row `s` by a report: the newer of the stored latest report and this one
// gives the latest figures, the older first report stays first.
std::string lockedUpdateSet(const RowSource& r) {
  // SET expressions read the row as it was, so assigning last_seq does not disturb the later tests
  // of it. With 9 stored, a report of seq 7 still adds to reports, but the latest figures stay.
  const std::string newer = r.lastSeq + " > s.last_seq";
  std::string set = "reports = s.reports + " + r.reports + ", first_seq = LEAST(s.first_seq, " + r.firstSeq +
                    "), first_at = CASE WHEN " + r.firstSeq + " < s.first_seq THEN " + r.firstAt +
                    " ELSE s.first_at END, last_seq = GREATEST(s.last_seq, " + r.lastSeq +
                    "), last_at = CASE WHEN " + newer + " THEN " + r.lastAt + " ELSE s.last_at END";
  const std::pair<const char*, const std::string*> latest[] = {
      {"spins", &r.spins},   {"start", &r.start},     {"final_credit", &r.final},
      {"lowest", &r.lowest}, {"highest", &r.highest}, {"ver", &r.ver}};
  for (const auto& [column, value] : latest) {
    set += std::string(", ") + column + " = CASE WHEN " + newer + " THEN " + *value + " ELSE s." + column +
           " END";
  }
  for (int n = 0; n < 37; ++n) {
    const std::string column = "n" + std::to_string(n);
    set += ", " + column + " = CASE WHEN " + newer + " THEN " + marker('$', r.firstCount + n) + " ELSE s." +
           column + " END";
  }
  return set;
}

// The row's figures before the update, locked; `up` joins `old`, so it runs after it.
const char* const kOldRow = "old AS (SELECT last_seq, spins, final_credit, ";

}  // namespace

std::string lockedSessionUpdateSql() {
  const RowSource r{"$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$10", "$11", "$12", 13};
  // The final SELECT gives back what old read before the change. PostgreSQL runs up to its end
  // although nothing reads from it. For an id without a row, nothing is changed and no row comes
  // back.
  return std::string("WITH ") + kOldRow + countColumns("", "") +
         " FROM session_latest WHERE id = $1 FOR UPDATE), up AS (UPDATE session_latest AS s SET " +
         lockedUpdateSet(r) + " FROM old WHERE s.id = $1) SELECT * FROM old";
}

std::string reportWithSessionSql() {
  // seq exists only once the insert has run, hence ins.seq. The final credit is $8 (finish), the
  // lowest $6 (min), the highest $7 (max).
  const RowSource r{"$3", "ins.seq", "$1", "ins.seq", "$1", "1", "$12", "$5", "$8", "$6", "$7", "$11", 13};
  // The LEFT JOIN returns the new seq even when old is empty; the session's row is then still to
  // be inserted.
  return std::string(
             "WITH ins AS (INSERT INTO reports (received_at, cookie, id, stat, start, min, max, finish, "
             "graph, "
             "debug, ver) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) RETURNING seq), ") +
         kOldRow + countColumns("", "") +
         " FROM session_latest WHERE id = $3 FOR UPDATE), up AS (UPDATE session_latest AS s SET " +
         lockedUpdateSet(r) +
         " FROM old, ins WHERE s.id = $3) SELECT ins.seq, old.* FROM ins LEFT JOIN old ON true";
}

std::string sqlText(const SqlValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  return std::get<std::string>(value);
}

// Treats the report as both first and latest, with reports = 1; for a known session
// newerReportUpdateSql() adds that 1. spins is the sum of the counts, so the two agree.
std::vector<SqlValue> sessionRowValues(const StoredReport& r, std::int64_t seq, const NumberCounts& counts) {
  std::int64_t spins = 0;
  for (std::int64_t c : counts) spins += c;
  std::vector<SqlValue> v = {r.id,  seq,     r.received_at, seq,   r.received_at, std::int64_t{1},
                             spins, r.start, r.finish,      r.min, r.max,         r.ver};
  for (std::int64_t c : counts) v.emplace_back(c);
  return v;
}

// The page's ids come from the order's index alone, however far in the page is; then their rows.
std::string sessionPageSql(SessionOrder order, char m) {
  std::string key, direction = " DESC";
  switch (order) {
    case SessionOrder::NewestFirst:
      break;
    case SessionOrder::OldestFirst:
      direction = " ASC";
      break;
    case SessionOrder::MostSpinsFirst:
      key = "spins";
      break;
    case SessionOrder::FewestSpinsFirst:
      key = "spins", direction = " ASC";
      break;
    case SessionOrder::HighestFinalFirst:
      key = "final_credit";
      break;
    case SessionOrder::LowestFinalFirst:
      key = "final_credit", direction = " ASC";
      break;
  }
  // MostSpinsFirst gives "spins DESC, last_seq DESC", NewestFirst just "last_seq DESC". Both
  // columns run the same way, so one index serves both directions, and as no two sessions share a
  // last_seq, ties leave no order open.
  auto by = [&](const std::string& table) {
    return (key.empty() ? "" : table + key + direction + ", ") + table + "last_seq" + direction;
  };
  // The inner ORDER BY picks the page; the outer one is needed because a join promises no order.
  return std::string("SELECT ") + kRowColumns +
         " FROM session_latest AS s JOIN (SELECT id FROM session_latest ORDER BY " + by("") + " LIMIT " +
         marker(m, 1) + " OFFSET " + marker(m, 2) + ") AS p ON p.id = s.id ORDER BY " + by("s.");
}

std::string sessionDetailSql(char m) {
  return std::string("SELECT ") + kRowColumns +
         ", r.stat, r.graph FROM session_latest AS s JOIN reports AS r ON r.seq = s.last_seq WHERE s.id = " +
         marker(m, 1);
}

std::string totalsSql() {
  return "SELECT name, SUM(value) FROM dashboard_totals GROUP BY name";
}

std::string revisionSql() {
  return "SELECT COALESCE(MAX(seq), 0) FROM reports";
}

StoreOverview overviewOf(const std::map<std::string, std::int64_t>& totals, std::int64_t revision) {
  auto total = [&](const char* name) {
    const auto it = totals.find(name);
    return it == totals.end() ? 0 : it->second;
  };
  return {.sessions = total("sessions"),
          .spins = total("spins"),
          .finalSum = total("final"),
          .revision = revision};
}

NumberCounts numberCountsOf(const std::map<std::string, std::int64_t>& totals) {
  NumberCounts counts{};
  for (std::size_t n = 0; n < counts.size(); ++n) {
    const auto it = totals.find("n" + std::to_string(n));
    counts[n] = it == totals.end() ? 0 : it->second;
  }
  return counts;
}

std::string sessionCurvesSql(bool withGraphs) {
  // Without graphs, a constant empty text keeps the fourth column, so both forms are read alike,
  // and session_latest_curve holds the other columns without a join.
  return withGraphs ? "SELECT s.spins, s.start, s.final_credit, r.graph FROM session_latest AS s "
                      "JOIN reports AS r ON r.seq = s.last_seq ORDER BY s.first_seq"
                    : "SELECT spins, start, final_credit, '' FROM session_latest ORDER BY first_seq";
}

std::string sessionBackfillSourceSql() {
  // c gives each id's count and its first and last seq, f the first arrival, r the latest figures.
  // Reports 2, 5 and 9 of one id give n = 3, first_at from 2 and the figures from 9.
  return "SELECT r.id, c.first_seq, f.received_at, r.seq, r.received_at, c.n, r.stat, r.start, r.finish, "
         "r.min, "
         "r.max, r.ver FROM (SELECT id, COUNT(*) AS n, MIN(seq) AS first_seq, MAX(seq) AS last_seq FROM "
         "reports "
         "GROUP BY id) AS c JOIN reports AS r ON r.seq = c.last_seq JOIN reports AS f ON f.seq = c.first_seq "
         "ORDER BY c.first_seq";
}

// Number n is entry 3 + n, 40 names in all. Filled during static initialisation, so another file's
// global initialisers must not count on it.
const std::vector<std::string> kTotalNames = [] {
  std::vector<std::string> names = {"sessions", "spins", "final"};
  for (int n = 0; n < 37; ++n) names.push_back("n" + std::to_string(n));
  return names;
}();

// Later reports only UPDATE these rows, so each shard needs one per name, even at 0. The plain
// INSERT fails on a row already there, so this is for an empty table.
std::vector<std::string> totalsBackfillSql(int shards) {
  std::vector<std::string> out;
  for (const std::string& name : kTotalNames) {
    // SUM over no rows is NULL, which the value column refuses; COUNT gives 0 by itself.
    const std::string sum = name == "sessions" ? "COUNT(*)"
                            : name == "final"  ? "COALESCE(SUM(final_credit), 0)"
                                               : "COALESCE(SUM(" + name + "), 0)";  // spins, n0 ... n36
    out.push_back("INSERT INTO dashboard_totals (shard, name, value) SELECT 0, '" + name + "', " + sum +
                  " FROM session_latest");
    for (int shard = 1; shard < shards; ++shard) {
      out.push_back("INSERT INTO dashboard_totals (shard, name, value) VALUES (" + std::to_string(shard) +
                    ", '" + name + "', 0)");
    }
  }
  return out;
}

NumberCounts countResults(const std::string& stat) {
  NumberCounts counts{};
  const char* p = stat.data();
  const char* end = p + stat.size();
  // "17>0>32>" counts 17, 0 and 32 once each and ends after the last '>'. An entry that does not
  // start with a number, or whose number is outside 0 to 36, is not counted; the search for '>'
  // moves past it all the same.
  while (p < end) {
    int n = -1;
    const auto [next, ec] = std::from_chars(p, end, n);
    if (ec == std::errc() && n >= 0 && n <= 36) ++counts[static_cast<std::size_t>(n)];
    p = std::find(next, end, '>');
    if (p < end) ++p;
  }
  return counts;
}

}  // namespace korvex::statd
