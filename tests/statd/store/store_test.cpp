// The report store's implementations against one table of cases: every case runs on a SQLite
// file and on a PostgreSQL database of a test server (postgres_server.h). Then what is
// PostgreSQL's alone: an unreachable server and the way back, and addresses with a password.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "postgres_server.h"
#include "statd/store/report_store.h"

namespace korvex::statd {
namespace {

std::string sqliteQuery(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path);
  std::string out, err;
  char* msg = nullptr;
  const int rc = sqlite3_exec(
      db, sql.c_str(),
      [](void* o, int n, char** values, char**) {
        auto* s = static_cast<std::string*>(o);
        if (s->empty() && n > 0 && values[0] != nullptr) *s = values[0];
        return 0;
      },
      &out, &msg);
  if (msg != nullptr) err = msg;
  sqlite3_free(msg);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(sql + ": " + err);
  return out;
}

struct Backend {
  const char* name;
  bool postgres;
  // The reports table as the program made it before the schema had a version.
  const char* unversionedSchema;
};

const Backend kBackends[] = {
    {"SQLite", false,
     "CREATE TABLE reports (seq INTEGER PRIMARY KEY AUTOINCREMENT, received_at TEXT NOT NULL, cookie TEXT "
     "NOT NULL, "
     "id TEXT NOT NULL, stat TEXT NOT NULL, start INTEGER NOT NULL, min INTEGER NOT NULL, max INTEGER NOT "
     "NULL, "
     "finish INTEGER NOT NULL, graph TEXT NOT NULL, debug TEXT NOT NULL, ver TEXT NOT NULL);"
     "CREATE INDEX reports_by_id ON reports (id, seq);"},
    {"PostgreSQL", true,
     "CREATE TABLE reports (seq BIGSERIAL PRIMARY KEY, received_at TEXT NOT NULL, cookie TEXT NOT NULL, "
     "id TEXT NOT NULL, stat TEXT NOT NULL, start BIGINT NOT NULL, min BIGINT NOT NULL, max BIGINT NOT NULL, "
     "finish BIGINT NOT NULL, graph TEXT NOT NULL, debug TEXT NOT NULL, ver TEXT NOT NULL);"
     "CREATE INDEX reports_by_id ON reports (id, seq);"},
};

StoredReport row(std::string id, std::string stat, std::int64_t finish, std::string at,
                 std::string debug = "d") {
  return {.received_at = std::move(at),
          .cookie = "c",
          .id = std::move(id),
          .stat = std::move(stat),
          .start = 0,
          .min = 0,
          .max = 0,
          .finish = finish,
          .graph = "",
          .debug = std::move(debug),
          .ver = "v"};
}

struct StoreCase : ::testing::TestWithParam<Backend> {
  std::string address;  // fresh and empty

  void SetUp() override {
    if (GetParam().postgres) {
      KX_NEED_POSTGRES(pg);
      address = pg->freshDatabase();
    } else {
      static std::atomic<int> counter{0};
      address = ::testing::TempDir() + "korvex_store_" + std::to_string(::getpid()) + "_" +
                std::to_string(++counter) + ".db";
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(address + suffix);
    }
  }
  void TearDown() override {
    if (!GetParam().postgres) {
      for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(address + suffix);
    }
  }
  std::string query(const std::string& sql) const {
    return GetParam().postgres ? testpg::query(address, sql) : sqliteQuery(address, sql);
  }
};

TEST_P(StoreCase, EveryValueComesBackVerbatimInTheOrderAdded) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  const std::vector<StoredReport> rows = {
      {.received_at = "2024-02-29T12:00:00.500Z",
       .cookie = "0123456789abcdef0123456789abcdef",
       .id = "Ab1",
       .stat = "17>0>32>",
       .start = 5,
       .min = -40,
       .max = 12,
       .finish = -17,
       .graph = "0>-1>",
       .debug = "x",
       .ver = "Qm7tW"},
      {.received_at = "t'",
       .cookie = "c\"",
       .id = "x'); DROP TABLE reports; --",
       .stat = "",
       .start = lo,
       .min = lo,
       .max = hi,
       .finish = hi,
       .graph = "$1 ? %s \\",
       .debug = "'; DELETE FROM schema_version; -- $$ E'\\x'",
       .ver = "`;`"},
      {.received_at = "",
       .cookie = "",
       .id = "Ωμέγα 😀 日本",
       .stat = "",
       .start = 0,
       .min = 0,
       .max = 0,
       .finish = 0,
       .graph = "",
       .debug = "",
       .ver = ""},
      {.received_at = "t",
       .cookie = "c",
       .id = "spaces  and\ttab",
       .stat = "36>",
       .start = -1,
       .min = hi,
       .max = lo,
       .finish = -1,
       .graph = std::string(5000, '9'),
       .debug = "line\nbreak\r\n",
       .ver = "v"},
  };
  auto store = openReportStore(address);
  for (const StoredReport& r : rows) store->add(r);
  EXPECT_EQ(store->count(), static_cast<std::int64_t>(rows.size()));
  const auto back = store->all();
  ASSERT_EQ(back.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(back[i], rows[i]) << "row " << i;
}

TEST_P(StoreCase, SessionsSumUpTheLatestReportOfEachIdInTheOrderOfTheirLatest) {
  auto store = openReportStore(address);
  EXPECT_TRUE(store->sessions().empty());
  store->add(row("a", "1>", 1, "t1"));
  store->add(row("b", "2>3>", 2, "t2"));
  store->add(row("a", "4>5>6>", 7, "t3"));
  store->add(row("c", "", 0, "t4"));
  store->add(row("b", "0>", -9, "t5"));
  const auto s = store->sessions();
  ASSERT_EQ(s.size(), 3u);
  const struct {
    const char* id;
    std::int64_t reports, spins, credits;
    const char* received;
  } expected[] = {{"a", 2, 3, 7, "t3"}, {"c", 1, 0, 0, "t4"}, {"b", 2, 1, -9, "t5"}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(s[i].id, expected[i].id);
    EXPECT_EQ(s[i].reports, expected[i].reports);
    EXPECT_EQ(s[i].spins, expected[i].spins);
    EXPECT_EQ(s[i].last_credits, expected[i].credits);
    EXPECT_EQ(s[i].last_received, expected[i].received);
  }
}

TEST_P(StoreCase, ReopeningKeepsEveryReportAndAddsAfterThem) {
  {
    auto store = openReportStore(address);
    store->add(row("a", "1>", 1, "t1"));
    store->add(row("b", "", 2, "t2"));
  }
  auto again = openReportStore(address);
  again->add(row("c", "", 3, "t3"));
  const auto all = again->all();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], row("a", "1>", 1, "t1"));
  EXPECT_EQ(all[2], row("c", "", 3, "t3"));
  EXPECT_EQ(query("SELECT COUNT(*) FROM schema_version"), "1");
}

TEST_P(StoreCase, AFreshDatabaseGetsTheCurrentSchemaVersion) {
  openReportStore(address);
  EXPECT_EQ(query("SELECT version FROM schema_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(query("SELECT COUNT(*) FROM schema_version"), "1");
  EXPECT_EQ(query("SELECT COUNT(*) FROM reports"), "0");
}

// Version 1's reports table without a version table: the program before versions. It is upgraded,
// and each session's row is made from the reports already there.
TEST_P(StoreCase, ADatabaseMadeBeforeSchemaVersionsIsUpgradedAndKeepsItsReports) {
  query(GetParam().unversionedSchema);
  query(
      "INSERT INTO reports (received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver) "
      "VALUES ('t0', 'c', 'old', '3>', 1, 2, 3, 4, '1>', 'd', 'v')");
  query(
      "INSERT INTO reports (received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver) "
      "VALUES ('t1', 'c', 'two', '5>', 0, 0, 0, 1, '0>', 'd', 'v')");
  query(
      "INSERT INTO reports (received_at, cookie, id, stat, start, min, max, finish, graph, debug, ver) "
      "VALUES ('t2', 'c', 'old', '3>3>0>', 1, -2, 8, 6, '1>', 'd', 'w')");
  auto store = openReportStore(address);
  EXPECT_EQ(query("SELECT version FROM schema_version"), std::to_string(kSchemaVersion));
  const auto rows = store->sessionPage(SessionOrder::NewestFirst, 0, 10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (SessionRow{.id = "old",
                                 .first_at = "t0",
                                 .last_at = "t2",
                                 .reports = 2,
                                 .spins = 3,
                                 .start = 1,
                                 .final = 6,
                                 .lowest = -2,
                                 .highest = 8,
                                 .version = "w"}));
  EXPECT_EQ(rows[1].id, "two");
  NumberCounts counts{};
  counts[3] = 2;
  counts[0] = 1;
  counts[5] = 1;
  EXPECT_EQ(store->numberCounts(), counts);
  store->add(row("new", "", 0, "t3"));
  const auto all = store->all();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].id, "old");
  EXPECT_EQ(all[0].finish, 4);
  EXPECT_EQ(all[3].id, "new");
  openReportStore(address);  // and opens again as the version it now has
  EXPECT_EQ(query("SELECT COUNT(*) FROM schema_version"), "1");
}

TEST_P(StoreCase, ANewerSchemaIsRefusedWithAMessageSayingSo) {
  openReportStore(address)->add(row("a", "", 0, "t"));
  const std::string newer = std::to_string(kSchemaVersion + 1);
  query("UPDATE schema_version SET version = " + newer);
  try {
    openReportStore(address);
    FAIL() << "opened a database of a newer schema";
  } catch (const StoreUnavailable& e) {
    FAIL() << "a newer schema is no outage: " << e.what();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("the database has schema version " + newer +
                                         ", newer than this korvex-statd knows (" +
                                         std::to_string(kSchemaVersion) + "): use a newer korvex-statd"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(query("SELECT version FROM schema_version"), newer) << "the refusal changed the database";
  EXPECT_EQ(query("SELECT COUNT(*) FROM reports"), "1");
}

TEST_P(StoreCase, StoresOpenedAtOnceOnOneDatabaseMakeOneSchemaAndShareIt) {
  constexpr int kStores = 6;
  std::vector<std::unique_ptr<ReportStore>> stores(kStores);
  std::vector<std::string> errors(kStores);
  std::vector<std::thread> threads;
  for (int i = 0; i < kStores; ++i) {
    threads.emplace_back([&, i] {
      try {
        stores[static_cast<std::size_t>(i)] = openReportStore(address);
      } catch (const std::exception& e) {
        errors[static_cast<std::size_t>(i)] = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kStores; ++i)
    ASSERT_TRUE(stores[static_cast<std::size_t>(i)]) << errors[static_cast<std::size_t>(i)];
  EXPECT_EQ(query("SELECT COUNT(*) FROM schema_version"), "1");
  for (int i = 0; i < kStores; ++i)
    stores[static_cast<std::size_t>(i)]->add(row(std::to_string(i), "", i, "t"));
  EXPECT_EQ(stores[0]->count(), kStores);
}

TEST_P(StoreCase, AddsFromManyThreadsAreEachStoredOnce) {
  constexpr int kThreads = 12;  // more than a PostgreSQL store's pool of connections
  constexpr int kEach = 40;
  auto store = openReportStore(address);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        try {
          store->add(row("t" + std::to_string(t), "", i, "t", std::to_string(i)));
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  const auto all = store->all();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  std::set<std::pair<std::string, std::string>> keys;
  for (const auto& r : all) keys.emplace(r.id, r.debug);
  EXPECT_EQ(keys.size(), all.size());
  for (const auto& s : store->sessions()) EXPECT_EQ(s.reports, kEach) << s.id;
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreCase, ::testing::ValuesIn(kBackends),
                         [](const ::testing::TestParamInfo<Backend>& p) {
                           return std::string(p.param.name);
                         });

TEST(StoreAddress, TheKindOfStoreFollowsTheAddressAndItsDescriptionNeverHasThePassword) {
  EXPECT_TRUE(isPostgresAddress("postgresql://h/db"));
  EXPECT_TRUE(isPostgresAddress("postgres://h/db"));
  EXPECT_FALSE(isPostgresAddress("postgresql.db"));
  EXPECT_FALSE(isPostgresAddress("/var/lib/x/postgres://y"));
  EXPECT_EQ(describeStoreAddress("/tmp/k.db"), "/tmp/k.db");
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://kx:s3cr3t@db.example:5433/stats", "postgresql://kx@db.example:5433/stats"},
      {"postgres://kx:s3cr3t@db.example/stats?sslmode=disable", "postgresql://kx@db.example/stats"},
      {"postgresql://db.example/stats?user=kx&password=s3cr3t", "postgresql://kx@db.example/stats"},
      {"postgresql://kx:s3cr3t@[::1]:5432/stats", "postgresql://kx@::1:5432/stats"},
      {"postgresql://kx:s3cr3t@127.0.0.1:notaport/stats", nullptr},
      {"postgresql://kx:s3cr3t@h/stats?nosuchoption=1", nullptr},
  };
  for (const auto& [uri, described] : cases) {
    const std::string d = describeStoreAddress(uri);
    EXPECT_EQ(d.find("s3cr3t"), std::string::npos) << uri << " → " << d;
    if (described != nullptr) {
      EXPECT_EQ(d, described) << uri;
    }
  }
}

TEST(StoreAddress, AnAttemptAtAPostgresAddressThatLibpqWouldMisreadIsRefusedWithoutRepeatingIt) {
  struct Case {
    const char* address;
    const char* says;  // nullptr: usable as it is (a URI, or a SQLite file's path)
  };
  const Case cases[] = {
      {"postgresql://korvex:s3cret@127.0.0.1:5432/korvex", nullptr},
      {"postgres://korvex:p%40ss%2Fw%3Ard%23s3cret@db/korvex?sslmode=disable", nullptr},
      {"postgresql://korvex:s3cret:with:colons@db/korvex", nullptr},
      {"postgresql://db/korvex?user=korvex&password=s3cret", nullptr},
      {"/var/lib/korvex/stat.db", nullptr},
      {"C:\\korvex\\stat.db", nullptr},
      {"/srv/postgres:old/stat.db", nullptr},
      {"relative/pgsql.db", nullptr},
      {"postgresql:/korvex:s3cret@127.0.0.1:15491/korvex", "\"postgresql:\" is not the start"},
      {"postgresql:korvex:s3cret@127.0.0.1/korvex", "\"postgresql:\" is not the start"},
      {"pgsql://korvex:s3cret@127.0.0.1/korvex", "\"pgsql:\" is not the start"},
      {"Postgres://korvex:s3cret@127.0.0.1/korvex", "\"Postgres:\" is not the start"},
      {"host=127.0.0.1 dbname=korvex password=s3cret", "keyword form"},
      {"  dbname = korvex user=korvex", "keyword form"},
      {"postgresql://korvex:p@ss/w:rd#s3cret@127.0.0.1:15491/korvex", "percent-encoded"},
      {"postgresql://korvex:pa/ss3cret@127.0.0.1/korvex", "percent-encoded"},
      {"postgresql://korvex:s3cret?x@127.0.0.1/korvex", "percent-encoded"},
      {"postgresql://korvex:s3cret#x@127.0.0.1/korvex", "percent-encoded"},
  };
  for (const Case& k : cases) {
    const std::optional<std::string> problem = postgresAddressProblem(k.address);
    if (k.says == nullptr) {
      EXPECT_FALSE(problem) << k.address << " → " << problem.value_or("");
      continue;
    }
    ASSERT_TRUE(problem) << k.address;
    EXPECT_NE(problem->find(k.says), std::string::npos) << k.address << " → " << *problem;
    EXPECT_NE(problem->find("must be percent-encoded (@ as %40"), std::string::npos) << *problem;
    EXPECT_EQ(problem->find("s3cret"), std::string::npos) << *problem;
  }
}

TEST(StorePostgres, BadAddressesAndRefusalsAreClearErrorsWithoutThePassword) {
  KX_NEED_POSTGRES(pg);
  const std::string port = std::to_string(pg->port());
  const struct {
    std::string uri;
    bool unavailable;
    const char* says;
  } cases[] = {
      {"postgresql://kx:s3cr3t@127.0.0.1:" + std::to_string(testpg::freePort()) + "/x", true,
       "cannot connect"},
      {"postgresql://postgres:s3cr3t@127.0.0.1:" + port + "/no_such_database", false, "no_such_database"},
      {"postgresql://kx:s3cr3t@h/stats?nosuchoption=1", false, "not a PostgreSQL address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    try {
      openReportStore(c.uri);
      ADD_FAILURE() << "opened";
    } catch (const StoreUnavailable& e) {
      EXPECT_TRUE(c.unavailable) << e.what();
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.unavailable) << e.what();
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A report's debug text is taken whatever its bytes: what PostgreSQL's text cannot hold is kept
// as U+FFFD, the rest verbatim, and the report is stored rather than refused.
TEST(StorePostgres, ADebugTextThatIsNotUtf8IsStoredWithReplacementCharacters) {
  KX_NEED_POSTGRES(pg);
  auto store = openReportStore(pg->freshDatabase());
  const std::pair<std::string, std::string> cases[] = {
      {std::string("a\0b", 3), "a\uFFFDb"},
      {"\xFF\xFE ok", "\uFFFD\uFFFD ok"},
      {"caf\xC3", "caf\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"sp\xC3\xA9"
       "cial \xE2\x98\xA0 \xF0\x9F\x92\xB2",
       "sp\xC3\xA9"
       "cial \xE2\x98\xA0 \xF0\x9F\x92\xB2"},
  };
  for (const auto& [sent, kept] : cases) store->add(row("d", "", 1, "t", sent));
  const auto rows = store->all();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].debug, cases[i].second) << i;
}

TEST(StorePostgres, AStoppedServerGivesStoreUnavailableAndTheStoreComesBackByItself) {
  KX_NEED_POSTGRES(pg);
  const std::string address = pg->freshDatabase();
  auto store = openReportStore(address);
  // Several connections in the pool, all of which the stop breaks.
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) threads.emplace_back([&, t] { store->add(row("before", "", t, "t")); });
  for (auto& t : threads) t.join();

  pg->stop();
  EXPECT_THROW(store->add(row("during", "", 0, "t")), StoreUnavailable);
  EXPECT_THROW(store->count(), StoreUnavailable);
  EXPECT_THROW(openReportStore(address), StoreUnavailable);
  pg->start();

  // The first call after the server is back succeeds: stale connections are not handed out.
  store->add(row("after", "", 0, "t"));
  EXPECT_EQ(store->count(), 7);
  std::vector<std::thread> more;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    more.emplace_back([&] {
      try {
        store->add(row("after", "", 1, "t"));
      } catch (const std::exception&) {
        ++failures;
      }
    });
  }
  for (auto& t : more) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(store->count(), 15);
}

}  // namespace
}  // namespace korvex::statd
