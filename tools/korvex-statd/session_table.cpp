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
      "CREATE INDEX IF NOT EXISTS session_latest_by_last ON session_latest (last_seq)",
      "CREATE INDEX IF NOT EXISTS session_latest_by_first ON session_latest (first_seq)",
      "CREATE INDEX IF NOT EXISTS session_latest_by_spins ON session_latest (spins, last_seq)",
      "CREATE INDEX IF NOT EXISTS session_latest_by_final ON session_latest (final_credit, last_seq)",
  };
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

std::string sessionPageSql(SessionOrder order, char m) {
  const char* by = "s.last_seq DESC";
  switch (order) {
    case SessionOrder::NewestFirst: by = "s.last_seq DESC"; break;
    case SessionOrder::OldestFirst: by = "s.last_seq ASC"; break;
    case SessionOrder::MostSpinsFirst: by = "s.spins DESC, s.last_seq DESC"; break;
    case SessionOrder::FewestSpinsFirst: by = "s.spins ASC, s.last_seq DESC"; break;
    case SessionOrder::HighestFinalFirst: by = "s.final_credit DESC, s.last_seq DESC"; break;
    case SessionOrder::LowestFinalFirst: by = "s.final_credit ASC, s.last_seq DESC"; break;
  }
  return std::string("SELECT ") + kRowColumns + " FROM session_latest AS s ORDER BY " + by + " LIMIT " +
         marker(m, 1) + " OFFSET " + marker(m, 2);
}

std::string sessionDetailSql(char m) {
  return std::string("SELECT ") + kRowColumns +
         ", r.stat, r.graph FROM session_latest AS s JOIN reports AS r ON r.seq = s.last_seq WHERE s.id = " +
         marker(m, 1);
}

std::string overviewSql() {
  return "SELECT (SELECT COUNT(*) FROM session_latest), (SELECT COALESCE(SUM(spins), 0) FROM session_latest), "
         "(SELECT COALESCE(SUM(final_credit), 0) FROM session_latest), (SELECT COALESCE(MAX(seq), 0) FROM reports)";
}

std::string numberCountsSql() { return "SELECT " + countColumns("COALESCE(SUM(", "), 0)") + " FROM session_latest"; }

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
