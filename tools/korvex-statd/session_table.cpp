#include "session_table.h"

#include <algorithm>
#include <charconv>

namespace korvex::statd {

namespace {

std::string marker(char m, int n) { return std::string(1, m) + std::to_string(n); }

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
      "CREATE INDEX IF NOT EXISTS session_latest_curve ON session_latest (first_seq, spins, start, final_credit)",
      "CREATE TABLE IF NOT EXISTS dashboard_totals (name TEXT PRIMARY KEY, value BIGINT NOT NULL)",
  };
}

std::string insertNewSessionSql(char m) {
  std::string values;
  for (int i = 1; i <= kSessionUpsertParameters; ++i) values += (i > 1 ? ", " : "") + marker(m, i);
  return "INSERT INTO session_latest (id, first_seq, first_at, last_seq, last_at, reports, spins, start, "
         "final_credit, lowest, highest, ver, " +
         countColumns("", "") + ") VALUES (" + values + ") ON CONFLICT (id) DO NOTHING RETURNING id";
}

std::string storedSessionSql(char m, bool lockRow) {
  return "SELECT last_seq, spins, final_credit, " + countColumns("", "") + " FROM session_latest WHERE id = " +
         marker(m, 1) + (lockRow ? " FOR UPDATE" : "");
}

void TotalChanges::add(const std::optional<StoredSession>& before, const StoredReport& report, std::int64_t seq) {
  // A report older than the session's latest (stored meanwhile by another server) changes no figure.
  if (before && before->lastSeq > seq) return;
  const NumberCounts counts = countResults(report.stat);
  std::int64_t spins = 0;
  for (std::size_t n = 0; n < counts.size(); ++n) {
    changes_["n" + std::to_string(n)] += counts[n] - (before ? before->counts[n] : 0);
    spins += counts[n];
  }
  changes_["sessions"] += before ? 0 : 1;
  changes_["spins"] += spins - (before ? before->spins : 0);
  changes_["final"] += report.finish - (before ? before->final : 0);
}

std::map<std::string, std::int64_t> TotalChanges::nonZero() const {
  std::map<std::string, std::int64_t> out;
  for (const auto& [name, change] : changes_) {
    if (change != 0) out.emplace(name, change);
  }
  return out;
}

std::string addToTotalSql(char m) {
  return "UPDATE dashboard_totals SET value = value + " + marker(m, 2) + " WHERE name = " + marker(m, 1);
}

std::string sessionUpsertSql(char m) {
  std::string values;
  for (int i = 1; i <= kSessionUpsertParameters; ++i) values += (i > 1 ? ", " : "") + marker(m, i);
  // Whichever of the stored row and the new one has the newer latest report gives these.
  std::string latest;
  for (const std::string column : {"last_at", "spins", "start", "final_credit", "lowest", "highest", "ver"}) {
    latest += ", " + column + " = CASE WHEN excluded.last_seq > session_latest.last_seq THEN excluded." + column +
              " ELSE session_latest." + column + " END";
  }
  for (int n = 0; n < 37; ++n) {
    const std::string column = "n" + std::to_string(n);
    latest += ", " + column + " = CASE WHEN excluded.last_seq > session_latest.last_seq THEN excluded." + column +
              " ELSE session_latest." + column + " END";
  }
  return "INSERT INTO session_latest (id, first_seq, first_at, last_seq, last_at, reports, spins, start, "
         "final_credit, lowest, highest, ver, " +
         countColumns("", "") + ") VALUES (" + values +
         ") ON CONFLICT (id) DO UPDATE SET "
         "reports = session_latest.reports + excluded.reports, "
         "first_at = CASE WHEN excluded.first_seq < session_latest.first_seq THEN excluded.first_at "
         "ELSE session_latest.first_at END" +
         latest +
         ", first_seq = CASE WHEN excluded.first_seq < session_latest.first_seq THEN excluded.first_seq "
         "ELSE session_latest.first_seq END"
         ", last_seq = CASE WHEN excluded.last_seq > session_latest.last_seq THEN excluded.last_seq "
         "ELSE session_latest.last_seq END";
}

std::string sqlText(const SqlValue& value) {
  if (const auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  return std::get<std::string>(value);
}

std::vector<SqlValue> sessionUpsertValues(const StoredReport& r, std::int64_t seq) {
  const NumberCounts counts = countResults(r.stat);
  std::int64_t spins = 0;
  for (std::int64_t c : counts) spins += c;
  std::vector<SqlValue> v = {r.id,    seq,   r.received_at, seq,   r.received_at, std::int64_t{1},
                             spins,   r.start, r.finish,    r.min, r.max,         r.ver};
  for (std::int64_t c : counts) v.emplace_back(c);
  return v;
}

// The page's ids come from the order's index alone, however far in the page is; then their rows.
std::string sessionPageSql(SessionOrder order, char m) {
  std::string key, direction = " DESC";
  switch (order) {
    case SessionOrder::NewestFirst: break;
    case SessionOrder::OldestFirst: direction = " ASC"; break;
    case SessionOrder::MostSpinsFirst: key = "spins"; break;
    case SessionOrder::FewestSpinsFirst: key = "spins", direction = " ASC"; break;
    case SessionOrder::HighestFinalFirst: key = "final_credit"; break;
    case SessionOrder::LowestFinalFirst: key = "final_credit", direction = " ASC"; break;
  }
  auto by = [&](const std::string& table) {
    return (key.empty() ? "" : table + key + direction + ", ") + table + "last_seq" + direction;
  };
  return std::string("SELECT ") + kRowColumns + " FROM session_latest AS s JOIN (SELECT id FROM session_latest ORDER BY " +
         by("") + " LIMIT " + marker(m, 1) + " OFFSET " + marker(m, 2) + ") AS p ON p.id = s.id ORDER BY " + by("s.");
}

std::string sessionDetailSql(char m) {
  return std::string("SELECT ") + kRowColumns +
         ", r.stat, r.graph FROM session_latest AS s JOIN reports AS r ON r.seq = s.last_seq WHERE s.id = " +
         marker(m, 1);
}

std::string totalsSql() { return "SELECT name, value FROM dashboard_totals"; }

std::string revisionSql() { return "SELECT COALESCE(MAX(seq), 0) FROM reports"; }

StoreOverview overviewOf(const std::map<std::string, std::int64_t>& totals, std::int64_t revision) {
  auto total = [&](const char* name) {
    const auto it = totals.find(name);
    return it == totals.end() ? 0 : it->second;
  };
  return {.sessions = total("sessions"), .spins = total("spins"), .finalSum = total("final"), .revision = revision};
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
  return withGraphs ? "SELECT s.spins, s.start, s.final_credit, r.graph FROM session_latest AS s "
                      "JOIN reports AS r ON r.seq = s.last_seq ORDER BY s.first_seq"
                    : "SELECT spins, start, final_credit, '' FROM session_latest ORDER BY first_seq";
}

std::string sessionBackfillSourceSql() {
  return "SELECT r.id, c.first_seq, f.received_at, r.seq, r.received_at, c.n, r.stat, r.start, r.finish, r.min, "
         "r.max, r.ver FROM (SELECT id, COUNT(*) AS n, MIN(seq) AS first_seq, MAX(seq) AS last_seq FROM reports "
         "GROUP BY id) AS c JOIN reports AS r ON r.seq = c.last_seq JOIN reports AS f ON f.seq = c.first_seq "
         "ORDER BY c.first_seq";
}

std::vector<std::string> totalsBackfillSql() {
  std::vector<std::string> out = {
      "INSERT INTO dashboard_totals (name, value) SELECT 'sessions', COUNT(*) FROM session_latest",
      "INSERT INTO dashboard_totals (name, value) SELECT 'spins', COALESCE(SUM(spins), 0) FROM session_latest",
      "INSERT INTO dashboard_totals (name, value) SELECT 'final', COALESCE(SUM(final_credit), 0) FROM session_latest",
  };
  for (int n = 0; n < 37; ++n) {
    const std::string column = "n" + std::to_string(n);
    out.push_back("INSERT INTO dashboard_totals (name, value) SELECT '" + column + "', COALESCE(SUM(" + column +
                  "), 0) FROM session_latest");
  }
  return out;
}

NumberCounts countResults(const std::string& stat) {
  NumberCounts counts{};
  const char* p = stat.data();
  const char* end = p + stat.size();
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
