// korvex-statd: the form checks, the cookie, the endpoints against bad and oversized input,
// SQL metacharacters, the sessions summary, a concurrent load on loopback and a clean stop on
// SIGTERM of the real binary.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "statd/stat_server.h"
#include "statd/utc_time.h"
#include "statd_support.h"

namespace korvex::statd {
namespace {

const std::string kPath = "/kx/gr17tramniUTF.php";
const char* kForm = "application/x-www-form-urlencoded";

std::string percentEncode(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

TEST(StatdForm, AcceptsAWellFormedReportAndDecodesIt) {
  const auto r = parseReportForm(
      "id=Ab1&stat=17%3E0%3E32%3E&start=-1&min=-40&max=12&finish=-17&graph=0%3E-1%3E&"
      "debug=a%26b%3Dc%2Bd%25+%F0%9F%98%80&ver=Qm7tW&extra=ignored");
  ASSERT_TRUE(std::holds_alternative<ReportForm>(r)) << std::get<std::string>(r);
  const ReportForm& f = std::get<ReportForm>(r);
  EXPECT_EQ(f.id, "Ab1");
  EXPECT_EQ(f.stat, "17>0>32>");
  EXPECT_EQ(f.start, -1);
  EXPECT_EQ(f.min, -40);
  EXPECT_EQ(f.max, 12);
  EXPECT_EQ(f.finish, -17);
  EXPECT_EQ(f.graph, "0>-1>");
  EXPECT_EQ(f.debug, "a&b=c+d% 😀");
  EXPECT_EQ(f.ver, "Qm7tW");
}

TEST(StatdForm, RefusesBadInputWithAMessageNamingTheProblem) {
  const std::string good = report("Ab1");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::pair<std::string, std::string> cases[] = {
      {"", "missing field \"id\""},
      {"garbage", "without \"=\""},
      {good + "&id=again", "given twice"},
      {replaced("&ver=Qm7tW", ""), "missing field \"ver\""},
      {replaced("id=Ab1", "id="), "\"id\""},
      {replaced("id=Ab1", "id=" + std::string(65, 'a')), "\"id\""},
      {replaced("id=Ab1", "id=a%0Ab"), "\"id\""},
      {replaced("stat=17>0>", "stat=37>"), "\"stat\""},
      {replaced("stat=17>0>", "stat=17"), "\"stat\""},
      {replaced("stat=17>0>", "stat=->"), "\"stat\""},
      {replaced("min=-5", "min=five"), "\"min\""},
      {replaced("min=-5", "min="), "\"min\""},
      {replaced("max=3", "max=99999999999"), "\"max\""},
      {replaced("finish=-2", "finish=1.5"), "\"finish\""},
      {replaced("graph=0>-5>3>-2>", "graph=0>x>"), "\"graph\""},
      {replaced("ver=Qm7tW", "ver=" + std::string(17, 'v')), "\"ver\""},
      {replaced("debug=x", "debug=%G1"), "percent-escape"},
      {replaced("debug=x", "debug=%4"), "percent-escape"},
      // The id and the version tag are UTF-8 text on every backend (PostgreSQL's text holds nothing
      // else); overlong forms and stray bytes are not.
      {replaced("id=Ab1", "id=%C0%AF"), "\"id\""},
      {replaced("id=Ab1", "id=%ED%A0%80"), "\"id\""},
      {replaced("id=Ab1", "id=a%C3"), "\"id\""},
      {replaced("ver=Qm7tW", "ver=%80"), "\"ver\""},
  };
  for (const auto& [body, message] : cases) {
    const auto r = parseReportForm(body);
    ASSERT_TRUE(std::holds_alternative<std::string>(r)) << body;
    EXPECT_NE(std::get<std::string>(r).find(message), std::string::npos)
        << body << " → " << std::get<std::string>(r);
  }
}

TEST(StatdForm, ReadsOnlyAWellFormedSessionCookie) {
  const std::string v(32, 'a');
  EXPECT_EQ(sessionCookie("kxsid=" + v), v);
  EXPECT_EQ(sessionCookie("other=1; kxsid=" + v + "; x=y"), v);
  EXPECT_EQ(sessionCookie(""), std::nullopt);
  EXPECT_EQ(sessionCookie("kxsid=" + std::string(31, 'a')), std::nullopt);
  EXPECT_EQ(sessionCookie("kxsid=" + std::string(32, 'A')), std::nullopt);
  EXPECT_EQ(sessionCookie("kxsid=" + std::string(31, 'a') + "'"), std::nullopt);
  EXPECT_EQ(sessionCookie("xkxsid=" + v), std::nullopt);
}

struct ServerTest : ::testing::Test {
  std::string db = tempDb();
  StatServer server{
      StatOptions{.bind = "127.0.0.1", .port = 0, .db = db, .currentVersion = "v 9.9.2099-Zz9zZ9z"}};
  void SetUp() override { server.start(); }
  httplib::Client client() {
    httplib::Client c("127.0.0.1", server.port());
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    c.set_write_timeout(10);
    return c;
  }
};

TEST_F(ServerTest, StoresAReportAndAnswersWithItsVersionSettingTheCookieOnce) {
  auto c = client();
  auto first = c.Post(kPath, report("Ab1"), kForm);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->body, "v 9.9.2099-Zz9zZ9z");
  const std::string setCookie = first->get_header_value("Set-Cookie");
  ASSERT_EQ(setCookie.rfind("kxsid=", 0), 0u) << setCookie;
  const std::string cookie = setCookie.substr(6, 32);

  httplib::Headers withCookie{{"Cookie", "kxsid=" + cookie}};
  auto second = c.Post(kPath, withCookie, report("Ab1", "y", "17>0>5>"), kForm);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 200);
  EXPECT_FALSE(second->has_header("Set-Cookie"));

  const auto rows = server.store().all();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cookie, cookie);
  EXPECT_EQ(rows[1].cookie, cookie);
  EXPECT_EQ(rows[1].stat, "17>0>5>");
  EXPECT_EQ(rows[1].min, -5);

  auto sessions = c.Get("/kx/sessions");
  ASSERT_TRUE(sessions);
  EXPECT_EQ(sessions->status, 200);
  const auto j = nlohmann::json::parse(sessions->body);
  ASSERT_EQ(j["sessions"].size(), 1u);
  EXPECT_EQ(j["sessions"][0]["id"], "Ab1");
  EXPECT_EQ(j["sessions"][0]["reports"], 2);
  EXPECT_EQ(j["sessions"][0]["spins"], 3);
  EXPECT_EQ(j["sessions"][0]["last_credits"], -2);
}

TEST_F(ServerTest, BadAndOversizedRequestsAreRefusedAndStoreNothing) {
  auto c = client();
  struct Case {
    const char* name;
    std::string body;
    const char* type;
    int status;
    const char* message;
  } cases[] = {
      {"missing field", "id=Ab1", kForm, 400, "missing field"},
      {"bad number", report("Ab1").replace(report("Ab1").find("min=-5"), 6, "min=--"), kForm, 400, "\"min\""},
      {"binary body", std::string("\x00\xff\x01\x02", 4), kForm, 400, "bad"},
      {"not a form", "{\"id\":1}", "application/json", 400, "x-www-form-urlencoded"},
      {"over 1 MiB", report("Ab1", std::string((1 << 20) + 10, 'a')), kForm, 413, "1 MiB"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto r = c.Post(kPath, k.body, k.type);
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, k.status);
    EXPECT_NE(r->body.find(k.message), std::string::npos) << r->body;
  }
  auto justUnder = c.Post(kPath, report("Ab1", std::string(1000000, 'a')), kForm);
  ASSERT_TRUE(justUnder);
  EXPECT_EQ(justUnder->status, 200) << "a large report within the limit is fine";
  auto missing = c.Get("/nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(server.store().count(), 1);
}

TEST_F(ServerTest, SqlMetacharactersAreStoredVerbatim) {
  const std::string nasty = "x'); DROP TABLE reports; -- \" ; % _ \\ `";
  auto c = client();
  auto r = c.Post(kPath, report(percentEncode(nasty), percentEncode(nasty + "'")), kForm);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const auto rows = server.store().all();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, nasty);
  EXPECT_EQ(rows[0].debug, nasty + "'");
}

TEST_F(ServerTest, EveryReportOfEightConcurrentClientsIsStored) {
  constexpr int kClients = 8;
  constexpr int kPerClient = 250;
  std::atomic<int> ok{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < kClients; ++t) {
    clients.emplace_back([&, t] {
      auto c = client();
      for (int i = 0; i < kPerClient; ++i) {
        auto r = c.Post(kPath, report("client" + std::to_string(t), std::to_string(i)), kForm);
        if (r && r->status == 200) ++ok;
      }
    });
  }
  for (auto& th : clients) th.join();
  EXPECT_EQ(ok.load(), kClients * kPerClient);
  const auto rows = server.store().all();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kClients * kPerClient));
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& row : rows) seen.emplace(row.id, row.debug);
  EXPECT_EQ(seen.size(), rows.size()) << "each report exactly once";
  const auto sessions = server.store().sessions();
  ASSERT_EQ(sessions.size(), static_cast<std::size_t>(kClients));
  for (const auto& s : sessions) EXPECT_EQ(s.reports, kPerClient);
}

TEST(StatdStore, ReopeningTheFileKeepsEveryReport) {
  const std::string db = tempDb();
  {
    auto store = openReportStore(db);
    store->add(
        {.received_at = "t", .cookie = "c", .id = "a", .stat = "", .graph = "0>", .debug = "", .ver = "v"});
  }
  auto again = openReportStore(db);
  EXPECT_EQ(again->count(), 1);
  EXPECT_THROW(openReportStore("/nonexistent-dir/x.db"), std::runtime_error);
}

// The UTC text of the database's received_at and of the log lines, against literal dates (leap
// days, the last millisecond of a year, a time before 1970) and against the C library's gmtime_r.
TEST(StatdTime, UtcTextIsTheIsoDateAndTimeOfTheInstant) {
  using namespace std::chrono;
  struct Case {
    long long ms;  // since 1970-01-01T00:00:00Z
    const char* seconds;
    const char* millis;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z", "1970-01-01T00:00:00.000Z"},
      {951868799999, "2000-02-29T23:59:59Z", "2000-02-29T23:59:59.999Z"},
      {1618650303042, "2021-04-17T09:05:03Z", "2021-04-17T09:05:03.042Z"},
      {1703980800000 + 86399999, "2023-12-31T23:59:59Z", "2023-12-31T23:59:59.999Z"},
      {1709164800000 + 43200500, "2024-02-29T12:00:00Z", "2024-02-29T12:00:00.500Z"},
      {-1, "1969-12-31T23:59:59Z", "1969-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) {
    const system_clock::time_point t{milliseconds(c.ms)};
    EXPECT_EQ(utcText(t, UtcPrecision::Seconds), c.seconds) << c.ms;
    EXPECT_EQ(utcText(t, UtcPrecision::Milliseconds), c.millis) << c.ms;
  }
  // Every 9973 seconds and 7 ms over about 60 years, beside gmtime_r and strftime.
  for (long long ms = 0; ms < 1'900'000'000'000LL; ms += 9'973'007) {
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    ASSERT_NE(gmtime_r(&secs, &parts), nullptr);
    char expected[32] = {};
    std::strftime(expected, sizeof expected, "%Y-%m-%dT%H:%M:%SZ", &parts);
    ASSERT_EQ(utcText(system_clock::time_point{milliseconds(ms)}, UtcPrecision::Seconds), expected) << ms;
  }
}

// The real binary: answers, then stops on SIGTERM with exit code 0 and the report on disk.
TEST_F(ServerTest, ASecondServerOnTheSamePortIsRefusedWithAMessageNamingThePort) {
  const std::string port = std::to_string(server.port());
  StatServer second{
      StatOptions{.bind = "127.0.0.1", .port = server.port(), .db = tempDb() + "2", .currentVersion = "x"}};
  try {
    second.bind();
    FAIL() << "bound a port another server listens on";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("127.0.0.1:" + port), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("another process already listens on port " + port),
              std::string::npos)
        << e.what();
  }
  // The first one still gets every report.
  auto r = client().Post(kPath, report("Still1"), kForm);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST(StatdBinary, StopsCleanlyOnSigterm) {
  const std::string db = tempDb();
  StatdProcess statd({"--port", "0", "--db", db});
  ASSERT_GT(statd.pid, 0);
  const std::string line = statd.readLine();
  const auto colon = line.rfind(':', line.find(", database"));
  ASSERT_NE(colon, std::string::npos) << line;
  const int port = std::stoi(line.substr(colon + 1));

  httplib::Client c("127.0.0.1", port);
  c.set_connection_timeout(5);
  auto r = c.Post(kPath, report("Bin1"), kForm);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body, "v 17.4.2021-Qm7tW2p");

  ASSERT_EQ(kill(statd.pid, SIGTERM), 0);
  const auto status = statd.waitExit();
  ASSERT_TRUE(status) << "still running after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  auto store = openReportStore(db);
  EXPECT_EQ(store->count(), 1);
}

TEST(StatdBinary, ASignalDuringStartUpIsNotLost) {
  for (int sig : {SIGTERM, SIGINT, SIGTERM, SIGINT, SIGTERM, SIGINT}) {
    StatdProcess statd({"--port", "0", "--db", tempDb()});
    ASSERT_GT(statd.pid, 0);
    for (int i = 0; i < 2000 && !statd.blocksSigterm(); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_EQ(kill(statd.pid, sig), 0);  // as early as it can take it: while it opens its database and binds
    const auto status = statd.waitExit();
    ASSERT_TRUE(status) << "signal " << sig << " was lost: the server kept running";
    EXPECT_TRUE(WIFEXITED(*status)) << "killed instead of a clean stop";
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

// What a team's admin may type wrong: each command line ends with its exit status and a message
// naming what is wrong, shows no password, and leaves nothing behind in the folder it ran in.
TEST(StatdBinary, MistypedAddressesAndFilesEndItWithAMessageNamingTheProblemAndNoPassword) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / ("korvex_statd_cli_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "run");
  std::ofstream(dir / "not-a-database.db") << "plain text, not SQLite\n";
  std::ofstream(dir / "a-file") << "x\n";
  // Write permission taken away (the binary runs as nobody when the test runs as root).
  fs::create_directories(dir / "read-only-folder");
  fs::permissions(dir / "read-only-folder", fs::perms::owner_read | fs::perms::owner_exec |
                                                fs::perms::group_read | fs::perms::group_exec |
                                                fs::perms::others_read | fs::perms::others_exec);
  { auto store = openReportStore((dir / "read-only.db").string()); }
  fs::permissions(dir / "read-only.db",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  const std::string d = dir.string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> says;
    bool unprivileged = false;
  };
  const std::vector<Case> cases = {
      {{"--db", "postgresql:/korvex:s3cret-pw@127.0.0.1:1/korvex"},
       2,
       {"\"postgresql:\" is not the start", "postgresql://USER:PASSWORD@HOST:PORT/DATABASE", "%40"}},
      {{"--db", "pgsql://korvex:s3cret-pw@127.0.0.1:1/korvex"}, 2, {"\"pgsql:\"", "postgres://"}},
      {{"--db", "host=127.0.0.1 port=1 dbname=korvex password=s3cret-pw"}, 2, {"keyword form"}},
      {{"--db", "postgresql://korvex:p@ss/w:rd#s3cret-pw@127.0.0.1:1/korvex"},
       2,
       {"must be percent-encoded"}},
      {{"--db", "postgresql://korvex:s3cret-pw?x@127.0.0.1:1/korvex"}, 2, {"must be percent-encoded"}},
      // Written as it must be, it is tried: nothing listens there.
      {{"--db", "postgresql://korvex:p%40ss%2Fs3cret-pw@127.0.0.1:1/korvex"},
       1,
       {"postgresql://korvex@127.0.0.1:1/korvex"}},
      {{"--db", d + "/not-a-database.db"}, 1, {d + "/not-a-database.db", "not a database"}},
      {{"--db", d + "/a-file/stat.db"}, 1, {d + "/a-file", "Not a directory"}},
      {{"--dashboard-token-file", d + "/no-such.token"}, 2, {d + "/no-such.token", "No such file"}},
      {{"--dashboard-token-file", d}, 2, {"dashboard token file " + d + ": it is a folder"}},
      {{"--db", d + "/read-only-folder/stat.db"},
       1,
       {d + "/read-only-folder/stat.db", "Permission denied"},
       true},
      {{"--db", d + "/read-only.db"}, 1, {d + "/read-only.db", "read-only"}, true},
  };
  for (const Case& k : cases) {
    std::vector<std::string> args{"--port", "0"};
    args.insert(args.end(), k.args.begin(), k.args.end());
    if (std::find(k.args.begin(), k.args.end(), "--db") == k.args.end()) {
      args.insert(args.end(), {"--db", d + "/unused.db"});
    }
    StatdProcess statd(args, d + "/run", k.unprivileged);
    ASSERT_GT(statd.pid, 0);
    const std::string said = statd.readAll();
    const auto status = statd.waitExit();
    const std::string what = k.args.back();
    ASSERT_TRUE(status) << what << ": still running; it said: " << said;
    ASSERT_TRUE(WIFEXITED(*status)) << what;
    EXPECT_EQ(WEXITSTATUS(*status), k.status) << what << ": " << said;
    for (const std::string& part : k.says)
      EXPECT_NE(said.find(part), std::string::npos) << what << ": " << said;
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
    EXPECT_TRUE(fs::is_empty(dir / "run")) << what << " left " << fs::directory_iterator(dir / "run")->path();
    EXPECT_FALSE(fs::exists(dir / "unused.db")) << what << ": made the database before refusing";
  }
  fs::remove_all(dir);
}

TEST(StatdBinary, APortInUseEndsItWithAnErrorNamingThePort) {
  StatServer first{StatOptions{.bind = "127.0.0.1", .port = 0, .db = tempDb(), .currentVersion = "x"}};
  const std::string port = std::to_string(first.start());
  const std::string second = tempDb() + "2";
  StatdProcess statd({"--port", port, "--db", second});
  ASSERT_GT(statd.pid, 0);
  const std::string line = statd.readLine();
  const auto status = statd.waitExit();
  ASSERT_TRUE(status) << "it went on running beside the first server";
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_NE(WEXITSTATUS(*status), 0);
  EXPECT_NE(line.find("127.0.0.1:" + port), std::string::npos) << line;
  EXPECT_FALSE(std::filesystem::exists(second)) << "the database was made before the port was found busy";
}

}  // namespace
}  // namespace korvex::statd
