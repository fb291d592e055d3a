// The whole report path: TForm1 with the libcurl port against korvex-statd's server in this
// process on a free loopback port, and against scripted servers for what statd never answers.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/tform1.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "scripted_server.h"
#include "session/messages.h"
#include "statd/stat_server.h"

namespace korvex::app {
namespace {

using namespace std::chrono_literals;

// Sends real reports from a TForm1 through libcurl to a StatServer in the same process, then
// checks both sides: the form's state and message, and the rows in the server's store. The program
// runs on a virtual clock while the network runs in real time. Replies that statd does not give,
// such as errors, stalls and retry markers, come from ScriptedServer instead. A server has to be
// started before its address is asked for, because its port is known only then.
const std::string kVersion = "v 17.4.2021-Qm7tW2p";

// The test's name and the process id keep parallel runs apart. A file left by an earlier run is
// removed with SQLite's two side files, or its old rows would be counted; removing a missing file
// is no error.
std::string tempDb() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = ::testing::TempDir() + "korvex_report_" + info->name() + "_" +
                           std::to_string(::getpid()) + ".db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return path;
}

// A program on the virtual clock whose reports go over libcurl to `base`.
struct Program {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  TForm1 form;
  explicit Program(const std::string& base, platform::HttpTimeouts timeouts = {})
      : form(rt, FormOptions{.cBot_con = 1, .randomSeed = 3, .http = platform::makeCurlHttp(timeouts), .RSS_host = base}) {}
  // Reopens the spins view first if another one is showing.
  void spin(int n) {
    if (form.botMainMenu != 1) rt.clickObject("btnSpins");
    rt.clickObject("pln" + std::to_string(n));
  }
};

// The server stays null until startServer is called, so base() must not be used before that. The
// version passed in is the one the server names as current; port 0 lets the system choose a free
// port.
struct StatdTest : ::testing::Test {
  std::string db = tempDb();
  std::unique_ptr<statd::StatServer> server;
  void startServer(std::string version = kVersion) {
    server = std::make_unique<statd::StatServer>(
        statd::StatOptions{.bind = "127.0.0.1", .port = 0, .db = db, .currentVersion = std::move(version)});
    server->start();
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
};

TEST_F(StatdTest, StartUpAndLaterReportsAreStoredWithOneCookieForTheRun) {
  startServer();
  Program p(base());
  p.form.Form3DCreate();
  EXPECT_EQ(p.form.true_bot, 1);
  EXPECT_EQ(p.form.busy_bot, 0);
  EXPECT_EQ(p.form.messageLine(), "Modular Betting and Bankroll Analysis system");

  // Odd credits and diagnostics travel as they are.
  auto& o = p.form.engine.Bets_OVERALL;
  // Written straight into the engine, so the second report carries values that no spins have to
  // produce.
  o.cre_start = -1;
  o.cre_min = -40;
  o.cre_max = 12;
  o.cre_finish = -17;
  o.dynamics_ar = {0, -1, -40, 12, -17};
  // Reserved form characters, emoji and a piece of SQL: all of it must come back from the store as
  // the same text.
  p.form.engine.debuginfo = "a&b=c+d%e ✅ 😀 ❌ '; DROP TABLE reports; --";
  p.form.bot_server();
  EXPECT_EQ(p.form.true_bot, 1);

  const auto rows = server->store().all();
  // One row from Form3DCreate and one from the direct bot_server call.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, p.form.id_session);
  EXPECT_EQ(rows[0].stat, "");
  EXPECT_EQ(rows[0].graph, "0>");
  EXPECT_EQ(rows[0].ver, "Qm7tW");
  // The first request brought no cookie, so this row holds the one the server gave out with its
  // reply.
  EXPECT_EQ(rows[0].cookie.size(), 32u);
  EXPECT_EQ(rows[1].cookie, rows[0].cookie) << "the cookie set by the first report came back";
  EXPECT_EQ(rows[1].start, -1);
  EXPECT_EQ(rows[1].min, -40);
  EXPECT_EQ(rows[1].max, 12);
  EXPECT_EQ(rows[1].finish, -17);
  EXPECT_EQ(rows[1].graph, "0>-1>-40>12>-17>");
  EXPECT_EQ(rows[1].debug, p.form.engine.debuginfo);
  EXPECT_FALSE(rows[1].received_at.empty());
}

TEST_F(StatdTest, NewGameReportCarriesTheNewIdEmptyHistoryAndResetCredits) {
  startServer();
  Program p(base());
  p.form.Form3DCreate();
  // Four spins are too few to be reported after start-up, so they add no row of their own.
  for (int n : {32, 15, 19, 4}) p.spin(n);
  const std::string firstId = p.form.id_session;
  if (p.form.botMainMenu != 1) p.rt.clickObject("btnSpins");
  p.rt.clickObject("btnNext");
  // After a new game the very first spin is sent.
  p.spin(26);
  EXPECT_EQ(p.form.true_bot, 1);

  const auto rows = server->store().all();
  ASSERT_EQ(rows.size(), 3u) << "start-up, new game, first spin of the new game";
  EXPECT_EQ(rows[0].id, firstId);
  EXPECT_NE(rows[1].id, firstId);
  EXPECT_EQ(rows[1].id, p.form.id_session);
  EXPECT_EQ(rows[1].stat, "");
  EXPECT_EQ(rows[1].graph, "0>");
  EXPECT_EQ(rows[1].start, 0);
  EXPECT_EQ(rows[1].min, 0);
  EXPECT_EQ(rows[1].max, 0);
  EXPECT_EQ(rows[1].finish, 0);
  EXPECT_EQ(rows[2].stat, "26>");

  const auto sessions = server->store().sessions();
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[1].id, p.form.id_session);
  // The second session has the new-game report and the one after 26, but only one spin in its
  // history.
  EXPECT_EQ(sessions[1].reports, 2);
  EXPECT_EQ(sessions[1].spins, 1);
}

TEST_F(StatdTest, AServerNamingAnotherVersionKeepsTheViewsShut) {
  startServer("v 18.1.2022-Ab3dE5f");
  Program p(base());
  p.form.Form3DCreate();
  EXPECT_EQ(p.form.true_bot, 0);
  EXPECT_EQ(p.form.messageLine(), session::downloadMessage());
  p.rt.clickObject("btnSpins");
  EXPECT_EQ(p.form.botMainMenu, 4);
  EXPECT_EQ(server->store().count(), 1) << "the report itself was accepted";
}

TEST(ReportFailures, ErrorStatusRefusedAndSlowServersEndInNotConnectAfterThreeAttempts) {
  using korvex::testing::ScriptedServer;
  ScriptedServer error500([](const auto&, auto& res) {
    res.status = 500;
    // The body would pass the version check, so the failure comes from the status alone. The slow
    // server sends the same text for the same reason.
    res.set_content(kVersion, "text/plain");
  });
  // Filled in once the server exists, since its handler has to call stall on that same server.
  ScriptedServer* self = nullptr;
  ScriptedServer slow([&self](const auto&, auto& res) {
    self->stall();
    res.set_content(kVersion, "text/plain");
  });
  self = &slow;
  struct Case {
    const char* name;
    std::string base;
    ScriptedServer* server;
  } cases[] = {
      {"HTTP 500", error500.base(), &error500},
      {"connection refused", "http://127.0.0.1:" + std::to_string(korvex::testing::closedPort()), nullptr},
      {"slower than the time-out", slow.base(), &slow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each attempt against the slow server costs up to 300 ms of real time; the pauses between
    // attempts pass on the virtual clock.
    Program p(c.base, {.connect = 300ms, .total = 300ms});
    p.rt.loop.advance(5s);
    p.form.bot_server();
    EXPECT_EQ(p.form.true_bot, 0);
    EXPECT_EQ(p.form.busy_bot, 0);
    EXPECT_EQ(p.form.messageLine(), session::notConnectMessage());
    if (c.server != nullptr) {
      // Requests are counted even when the client gave up on them. The refused case has no server
      // that could count.
      EXPECT_EQ(c.server->seen().size(), 3u);
    }
  }
  slow.release();
}

TEST(ReportFailures, GarbageAndRetryMarkersFromARealServer) {
  using korvex::testing::ScriptedServer;
  // Atomic because the handler runs on the server's threads and not on the test's.
  std::atomic<int> calls{0};
  ScriptedServer server([&](const auto&, auto& res) {
    const int n = calls++;
    if (n == 0) {
      // Garbage is an answer with another version, so the first report ends after this one
      // request.
      res.set_content(std::string("\x00\xff garbage \x01", 12), "application/octet-stream");
    } else if (n == 1) {
      // The second report gets the marker, tries again and passes on the third request, whose
      // blanks and extra field are ignored. That makes three requests for two reports.
      res.set_content(kVersion + "|500SIE", "text/plain");
    } else {
      res.set_content(" " + kVersion + "|news\r\n", "text/plain");
    }
  });
  Program p(server.base());
  p.form.bot_server();
  EXPECT_EQ(p.form.true_bot, 0);
  EXPECT_EQ(p.form.messageLine(), session::downloadMessage());
  p.form.bot_server();
  EXPECT_EQ(p.form.true_bot, 1);
  EXPECT_EQ(server.seen().size(), 3u);
}

}  // namespace
}  // namespace korvex::app
