// The dashboard's JSON against the database, on SQLite and on PostgreSQL: what the answers say is
// worked out here from the stored reports themselves (ReportStore::all()), each session by its
// latest report. Then the curve of all sessions end to end, which needs no database.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include <nlohmann/json.hpp>

#include "postgres_server.h"
#include "statd/dashboard/dashboard_api.h"
#include "statd/dashboard/wheel_fairness.h"
#include "statd/store/report_store.h"

namespace korvex::statd {
namespace {

using nlohmann::json;

// Works out the dashboard's answers a second time from the raw reports and compares the two. The
// fixture gives each test a store of its own, add() writes one report into it, and latestReports()
// reads them all back and keeps the last one of each session. The tests then sort, sum or count
// that map and hold the result against the JSON or the store's own figures. The test of single
// sessions and the curve tests compare with values written out by hand instead. The parameter
// picks the backend, so each fixture test runs on both.
struct DashboardStore : ::testing::TestWithParam<bool> {  // true: PostgreSQL
  std::string address;
  std::unique_ptr<ReportStore> store;

  void SetUp() override {
    if (GetParam()) {
      KX_NEED_POSTGRES(pg);
      address = pg->freshDatabase();
    } else {
      static std::atomic<int> counter{0};
      // The process id keeps test processes running side by side apart, and the counter does the
      // same for the tests within one process.
      address = ::testing::TempDir() + "korvex_dashboard_" + std::to_string(::getpid()) + "_" +
                std::to_string(++counter) + ".db";
      // A file left by an earlier process with the same id would bring its old reports into this
      // test's sums.
      removeFiles();
    }
    store = openReportStore(address);
  }
  void TearDown() override {
    // The store has to let go of the database before its files are deleted.
    store.reset();
    if (!GetParam()) removeFiles();
  }
  void removeFiles() const {
    // SQLite in write-ahead mode keeps a log and a shared-memory file beside the database.
    // Removing a file that isn't there is no error, so this also works before the first open.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(address + suffix);
  }

  void add(const std::string& id, const std::string& stat, std::int64_t start, std::int64_t finish,
           const std::string& graph = "0>", const std::string& at = "2026-12-17T05:00:00.000Z") {
    // min and max lie one outside start and finish, so an answer that mixes up the four fields is
    // noticed: start 2 and finish -4 give min -5 and max 3. The remainder keeps its sign, so that
    // version is "v-4".
    store->add(StoredReport{.received_at = at,
                            .cookie = "c",
                            .id = id,
                            .stat = stat,
                            .start = start,
                            .min = std::min(start, finish) - 1,
                            .max = std::max(start, finish) + 1,
                            .finish = finish,
                            .graph = graph,
                            .debug = "",
                            .ver = "v" + std::to_string(finish % 7)});
  }

  // Each session's latest report and its place in the order of arrival, from the reports table.
  struct Latest {
    StoredReport report;
    // Positions in the vector that all() returns. No two sessions share a value of last, which
    // makes it fit to break ties.
    std::size_t first = 0, last = 0, reports = 0;
  };
  // Relies on all() returning the reports in order of arrival, since a later report overwrites an
  // earlier one.
  std::map<std::string, Latest> latestReports() const {
    std::map<std::string, Latest> out;
    const std::vector<StoredReport> all = store->all();
    for (std::size_t i = 0; i < all.size(); ++i) {
      // Inserts only at a session's first report, with a count of 0; the lines below run for every
      // report. A session at places 5 and 130 ends with first 5, last 130 and reports 2.
      auto [it, fresh] = out.try_emplace(all[i].id, Latest{all[i], i, i, 0});
      it->second.report = all[i];
      it->second.last = i;
      ++it->second.reports;
    }
    return out;
  }
};

// Each result is followed by one '>', so "1>2>0>" has 3 spins and an empty string has none.
std::int64_t spinsOf(const std::string& stat) {
  return std::count(stat.begin(), stat.end(), '>');
}

// A history of `spins` results, most of them from a wheel on which 0 comes up twice as often.
std::string history(std::mt19937& random, int spins) {
  std::string s;
  for (int i = 0; i < spins; ++i) {
    // 38 outcomes for 37 numbers: 37 is folded into 0, which so gets 2 chances in 38 and every
    // other number 1.
    const int n = static_cast<int>(random() % 38);
    s += std::to_string(n == 37 ? 0 : n) + ">";
  }
  return s;
}

TEST_P(DashboardStore, EveryOrderAndPageListsTheLatestReportOfEachSessionAsSortedHere) {
  std::mt19937 random(7);
  // 120 sessions, a third of them reported twice, with ties in spins and finals.
  for (int i = 0; i < 160; ++i) {
    const int session = i < 120 ? i : static_cast<int>(random() % 120);
    // Only 6 spin counts and 9 finals (-4 to 4) for 120 sessions, so ties are certain. C++ leaves
    // the order in which these arguments draw from the generator open, so the data may differ
    // between compilers; the expectations don't mind, as they are read back from the store.
    add("s" + std::to_string(session), history(random, static_cast<int>(random() % 6)),
        static_cast<std::int64_t>(random() % 3), static_cast<std::int64_t>(random() % 9) - 4);
  }
  const auto latest = latestReports();
  ASSERT_EQ(latest.size(), 120u);

  // Sorted by the key, ties by time, both in the order's direction.
  struct Order {
    const char* sort;
    bool descending;
    std::function<std::int64_t(const Latest&)> key;
  };
  const auto time = [](const Latest& l) { return static_cast<std::int64_t>(l.last); };
  const auto spins = [](const Latest& l) { return spinsOf(l.report.stat); };
  const auto finals = [](const Latest& l) { return l.report.finish; };
  const Order orders[] = {{"-time", true, time},   {"time", false, time},    {"-spins", true, spins},
                          {"spins", false, spins}, {"-final", true, finals}, {"final", false, finals}};
  for (const Order& o : orders) {
    std::vector<const Latest*> expected;
    for (const auto& [id, l] : latest) expected.push_back(&l);
    std::sort(expected.begin(), expected.end(), [&](const Latest* a, const Latest* b) {
      // The pair compares the key first and then the arrival. As no two arrivals are equal the
      // order is total, and sorting can give just one result. Descending turns both parts round,
      // so among equal finals the newest comes first.
      const auto ka = std::pair(o.key(*a), a->last), kb = std::pair(o.key(*b), b->last);
      return o.descending ? ka > kb : ka < kb;
    });
    const SessionOrder order = *dashboard::parseSort(o.sort);
    std::vector<json> listed;
    // 120 sessions make pages of 50, 50 and 20. Page 4 is past the end and must come back empty,
    // still with the right page count.
    for (int page = 1; page <= 4; ++page) {
      const json answer = json::parse(dashboard::sessionsJson(*store, page, order));
      EXPECT_EQ(answer["pages"], 3);
      EXPECT_EQ(answer["sort"], o.sort);
      EXPECT_EQ(answer["sessions"].size(), page < 3    ? 50u
                                           : page == 3 ? 20u
                                                       : 0u)
          << o.sort << " page " << page;
      for (const json& row : answer["sessions"]) listed.push_back(row);
    }
    // The pages joined together must be the whole list, so a row repeated or lost where two pages
    // meet shows up here or in the ids below. Stopping on a wrong length also keeps expected[i] in
    // range.
    ASSERT_EQ(listed.size(), expected.size()) << o.sort;
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const Latest& l = *expected[i];
      const StoredReport& r = l.report;
      ASSERT_EQ(listed[i]["id"], r.id) << o.sort << " place " << i;
      EXPECT_EQ(listed[i]["spins"], spinsOf(r.stat));
      EXPECT_EQ(listed[i]["final"], r.finish);
      EXPECT_EQ(listed[i]["start"], r.start);
      EXPECT_EQ(listed[i]["lowest"], r.min);
      EXPECT_EQ(listed[i]["highest"], r.max);
      EXPECT_EQ(listed[i]["version"], r.ver);
      EXPECT_EQ(listed[i]["reports"], l.reports);
    }
  }

  const json totals = json::parse(dashboard::sessionsJson(*store, 1, SessionOrder::NewestFirst))["totals"];
  std::int64_t spinSum = 0, finalSum = 0;
  for (const auto& [id, l] : latest) {
    spinSum += spinsOf(l.report.stat);
    finalSum += l.report.finish;
  }
  EXPECT_EQ(totals["sessions"], 120);
  EXPECT_EQ(totals["spins"], spinSum);
  EXPECT_EQ(totals["final_sum"], finalSum);
}

TEST_P(DashboardStore, TheWheelCountsEachSessionsLatestResultsOnceWithTheChiSquareComputedHere) {
  std::mt19937 random(11);
  // Sessions w0 to w5 report three times and w6 to w11 twice. The latest reports are those with i
  // from 18 to 29, with 40 + i spins each: 762 in all, enough for the numbers test to be testable.
  for (int i = 0; i < 30; ++i) add("w" + std::to_string(i % 12), history(random, 40 + i), 0, i);
  const auto latest = latestReports();
  std::vector<std::int64_t> counts(37, 0);
  for (const auto& [id, l] : latest) {
    for (std::int64_t n : dashboard::chainValues(l.report.stat)) ++counts[static_cast<std::size_t>(n)];
  }
  const std::int64_t n = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
  const double e = static_cast<double>(n) / 37;
  double chi = 0;
  for (std::int64_t c : counts) chi += (static_cast<double>(c) - e) * (static_cast<double>(c) - e) / e;

  const json wheel = json::parse(dashboard::wheelJson(*store));
  EXPECT_EQ(wheel["sessions"], 12);
  EXPECT_EQ(wheel["spins"], n);
  EXPECT_EQ(wheel["numbers"]["observed"].get<std::vector<std::int64_t>>(), counts);
  EXPECT_NEAR(wheel["numbers"]["expected"].get<double>(), e, 1e-9);
  ASSERT_TRUE(wheel["numbers"]["testable"].get<bool>());
  EXPECT_NEAR(wheel["numbers"]["chi_square"].get<double>(), chi, 1e-9);
  // 37 counts with a fixed sum leave 36 degrees of freedom.
  EXPECT_NEAR(wheel["numbers"]["p_value"].get<double>(), chiSquareSurvival(chi, 36), 1e-12);
  std::int64_t red = 0, black = 0;
  // The conditional picks the variable itself to add to. Zero is neither red nor black, so the
  // loop starts at 1 and counts[0] stands alone as green.
  for (int k = 1; k < 37; ++k) (isRedNumber(k) ? red : black) += counts[static_cast<std::size_t>(k)];
  EXPECT_EQ(wheel["colours"]["observed"].get<std::vector<std::int64_t>>(),
            (std::vector<std::int64_t>{red, black, counts[0]}));
  EXPECT_EQ(wheel["colours"]["names"], json({"red", "black", "green"}));
}

// The ids hold markup, URL separators, a percent escape, quotes and SQL, and must come back
// unchanged. The second report of the first id replaces its results and graph but still counts as
// a report.
TEST_P(DashboardStore, OneSessionGivesItsLatestResultsAndGraphWhateverItsId) {
  const std::string hostile = "<img src=x onerror=alert(1)>";
  const std::string odd = "a/b?c#d%20'\"; DROP TABLE reports; --";
  add(hostile, "1>2>", 0, 5, "0>5>");
  add(odd, "36>", -3, -1, "-3>-1>");
  add(hostile, "1>2>0>", 0, -10, "0>5>-10>");
  const json a = json::parse(*dashboard::sessionJson(*store, hostile));
  EXPECT_EQ(a["session"]["id"], hostile);
  EXPECT_EQ(a["session"]["reports"], 2);
  EXPECT_EQ(a["results"], json({1, 2, 0}));
  EXPECT_EQ(a["graph"], json({0, 5, -10}));
  EXPECT_EQ(json::parse(*dashboard::sessionJson(*store, odd))["results"], json({36}));
  EXPECT_FALSE(dashboard::sessionJson(*store, "nobody"));
  // These two bytes never occur in UTF-8. The explicit lengths here and below matter most for the
  // id with a zero byte, which would otherwise end at "a".
  EXPECT_FALSE(dashboard::sessionJson(*store, std::string("\xff\xfe", 2)));
  EXPECT_FALSE(dashboard::sessionJson(*store, std::string("a\0b", 3)));
  // Revision moves with every report stored.
  const auto before = store->overview().revision;
  // The session exists already, so the number of sessions stays the same while the revision must
  // still grow.
  add(odd, "36>1>", -3, 0);
  EXPECT_GT(store->overview().revision, before);
}

// Two stores on one database (two servers), eight threads each, reporting the same sessions again
// and again while new ones keep coming: the totals end as the sums over each session's latest
// report, and no two batches deadlock on the rows they create and update.
TEST_P(DashboardStore, TheTotalsStayTheSumsOfTheLatestReportsUnderReportsFromManyServersAtOnce) {
  auto second = openReportStore(address);
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    // t is captured by value because the loop goes on changing it; the stores are captured by
    // reference and outlive the threads, which are joined below. Each thread has its own
    // generator, as one can't be shared without locking.
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      ReportStore& s = t % 2 == 0 ? *store : *second;
      for (int i = 0; i < 25; ++i) {
        const std::string stat = history(random, static_cast<int>(random() % 30));
        s.add(StoredReport{.received_at = "t",
                           .cookie = "c",
                           .id = "m" + std::to_string(random() % (10 + 4 * i)),
                           .stat = stat,
                           .start = 0,
                           .min = 0,
                           .max = 0,
                           .finish = static_cast<std::int64_t>(random() % 100) - 50,
                           .graph = "0>",
                           .debug = "",
                           .ver = "v"});
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const auto latest = latestReports();
  NumberCounts counts{};
  std::int64_t spins = 0, finals = 0;
  for (const auto& [id, l] : latest) {
    for (std::int64_t n : dashboard::chainValues(l.report.stat)) ++counts[static_cast<std::size_t>(n)];
    spins += spinsOf(l.report.stat);
    finals += l.report.finish;
  }
  // Both stores must give the same totals, including the reports written through the other one.
  for (ReportStore* s : {store.get(), second.get()}) {
    const StoreOverview o = s->overview();
    EXPECT_EQ(o.sessions, static_cast<std::int64_t>(latest.size()));
    EXPECT_EQ(o.spins, spins);
    EXPECT_EQ(o.finalSum, finals);
    EXPECT_EQ(o.revision, static_cast<std::int64_t>(s->count()));
    EXPECT_EQ(s->numberCounts(), counts);
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, DashboardStore, ::testing::Bool(),
                         [](const auto& backend) { return backend.param ? "PostgreSQL" : "SQLite"; });

// The first session goes 100, 110, 90, which is 0, 10, -10 from its start. The second gains 5 and
// so ends at -5; its own starting point adds no entry. Without the full graphs only the start and
// each session's end remain.
TEST(DashboardCurve, SessionsLaidEndToEndContinueFromWhereThePreviousEnded) {
  const std::vector<SessionCurve> sessions = {{.spins = 2, .start = 100, .final = 90, .graph = "100>110>90>"},
                                              {.spins = 1, .start = 0, .final = 5, .graph = "0>5>"}};
  const dashboard::Curve full = dashboard::endToEndCurve(sessions, true);
  EXPECT_EQ(full.spins, (std::vector<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(full.credit, (std::vector<std::int64_t>{0, 10, -10, -5}));
  const dashboard::Curve ends = dashboard::endToEndCurve(sessions, false);
  EXPECT_EQ(ends.spins, (std::vector<std::int64_t>{0, 2, 3}));
  EXPECT_EQ(ends.credit, (std::vector<std::int64_t>{0, -10, -5}));
}

TEST(DashboardCurve, ThinningKeepsTheEndsAndEveryRunsExtremes) {
  dashboard::Curve c;
  for (std::int64_t i = 0; i < 100000; ++i) {
    c.spins.push_back(i);
    // A sawtooth from 0 to 99 with one spike each way, which taking points at even steps could
    // easily miss.
    c.credit.push_back(i == 54321 ? 1000000 : i == 777 ? -1000000 : i % 100);
  }
  const dashboard::Curve t = dashboard::thinned(c, 2000);
  EXPECT_LE(t.spins.size(), 2000u);
  // A lower bound as well, so that thinning can't pass by throwing nearly everything away.
  EXPECT_GT(t.spins.size(), 1000u);
  EXPECT_EQ(t.spins.front(), 0);
  EXPECT_EQ(t.spins.back(), 99999);
  // The extremes kept from a run must still be listed in spin order, whichever of them comes
  // first.
  EXPECT_TRUE(std::is_sorted(t.spins.begin(), t.spins.end()));
  EXPECT_EQ(*std::max_element(t.credit.begin(), t.credit.end()), 1000000);
  EXPECT_EQ(*std::min_element(t.credit.begin(), t.credit.end()), -1000000);
}

}  // namespace
}  // namespace korvex::statd
