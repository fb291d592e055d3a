// bot_server on the virtual clock against the scripted HTTP port: attempts, pauses, messages, the
// version check, the tab gates while a report runs, and when the program sends reports.
#include <gtest/gtest.h>

#include <memory>

#include "app/tform1.h"
#include "platform/http_fake.h"
#include "report/report_form.h"
#include "scene/clock.h"
#include "scene/runtime.h"
#include "session/messages.h"

namespace korvex::app {
namespace {

using namespace std::chrono_literals;
using platform::FakeHttp;
using platform::ScriptedReply;

// Runs a whole TForm1 with FakeHttp in place of the network: a test queues replies, triggers a
// report by calling bot_server or by clicking scene objects, then reads the recorded posts and the
// form's state. Replies leave the script in the order they were queued, so they must be queued
// before the post that takes them. The fixture's SetUp already sends one report, so its post list
// starts at one entry. A reply's inFlight hook runs while bot_server is still waiting, which is
// how tests look at the state in the middle of a post.
const std::string kVersion = "v 17.4.2021-Qm7tW2p";
const std::string kTagline = "Modular Betting and Bankroll Analysis system";

// Gives the first field of that name. A missing field records a failure but lets the test go on
// with an empty string.
std::string field(const platform::HttpPost& post, const std::string& name) {
  for (const auto& f : post.form) {
    if (f.name == name) return f.value;
  }
  ADD_FAILURE() << "no field " << name;
  return {};
}

// Declaration order matters: rt is built from clock, and form from rt and http, so each must exist
// before the next. The fixed seed keeps runs repeatable.
struct BotServerTest : ::testing::Test {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
  TForm1 form{rt, FormOptions{.cBot_con = 1, .randomSeed = 7, .http = http, .RSS_host = "http://127.0.0.1:9"}};

  // Starts the program with a start-up report that passes.
  void SetUp() override {
    // Queued first because Form3DCreate sends the start-up report itself. A failed ASSERT below
    // makes gtest skip the test body.
    http->replyWith(kVersion);
    form.Form3DCreate();
    ASSERT_EQ(form.true_bot, 1);
    ASSERT_EQ(http->posts().size(), 1u);
  }
  // Clicks the numbers one by one and reopens the spins view whenever botMainMenu is not 1, so it
  // works from whichever view the last click left. A spin can set off a report, so replies must be
  // queued beforehand.
  void enterSpins(std::initializer_list<int> spins) {
    for (int n : spins) {
      if (form.botMainMenu != 1) rt.clickObject("btnSpins");
      rt.clickObject("pln" + std::to_string(n));
    }
  }
};

TEST_F(BotServerTest, StartUpReportGoesToTheEndpointWithTheAcceptHeaderAndAFreshSession) {
  const platform::HttpPost& p = http->posts().front();
  EXPECT_EQ(p.url, "http://127.0.0.1:9/kx/gr17tramniUTF.php");
  EXPECT_EQ(p.headers, std::vector<std::string>{std::string(report::kAcceptHeader)});
  // Fatal, because the loop below indexes nine entries.
  ASSERT_EQ(p.form.size(), 9u);
  const char* order[] = {"id", "stat", "start", "min", "max", "finish", "graph", "debug", "ver"};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(p.form[i].name, order[i]);
  EXPECT_EQ(field(p, "id"), form.id_session);
  EXPECT_EQ(field(p, "stat"), "");
  EXPECT_EQ(field(p, "graph"), "0>");
  EXPECT_EQ(field(p, "ver"), "Qm7tW");
  EXPECT_EQ(form.busy_bot, 0);
  EXPECT_EQ(form.messageLine(), kTagline);
}

// One row of the table: the replies in the order they are served, and the state expected
// afterwards. The script must hold exactly as many replies as posts, since the test also checks
// that none is left over.
struct Outcome {
  const char* name;
  std::vector<ScriptedReply> script;
  std::size_t posts;
  int true_bot;
  std::string message;
};

// Success here means only that the transfer worked; the body may still name another version or ask
// for a retry.
ScriptedReply ok(std::string body) { return {.reply = {.ok = true, .status = 200, .body = std::move(body), .error = {}}}; }
// Status 0 stands for no HTTP answer at all, while 500 gives a server error.
ScriptedReply failed(long status = 0) { return {.reply = {.ok = false, .status = status, .body = {}, .error = "refused"}}; }

TEST_F(BotServerTest, EveryReplyCaseEndsInTheRightStateAfterTheRightNumberOfAttempts) {
  // A failed attempt puts this text on the message line and a later pass does not clear it, so
  // "failure then version" ends with true_bot 1 and this message. A 500SIE retry leaves the line
  // alone.
  const std::string check(session::kCheckConnection);
  // Only a failed transfer or a reply with 500SIE leads to another attempt, up to three; any other
  // reply ends the report at once, even an empty one. The garbage string is given its length of 6
  // because its first byte is NUL and would otherwise end it.
  const Outcome cases[] = {
      {"exact version", {ok(kVersion)}, 1, 1, kTagline},
      {"version and more fields", {ok(kVersion + "|news|x")}, 1, 1, kTagline},
      {"trailing blank", {ok(kVersion + " ")}, 1, 1, kTagline},
      {"other letter case", {ok("V 17.4.2021-qm7tw2p")}, 1, 0, session::downloadMessage()},
      {"empty reply", {ok("")}, 1, 0, session::downloadMessage()},
      {"binary garbage", {ok(std::string("\x00\x9f\xff\x01zz", 6))}, 1, 0, session::downloadMessage()},
      {"marker then version", {ok("500SIE"), ok(kVersion)}, 2, 1, kTagline},
      {"marker after a bar", {ok(kVersion + "|500SIE"), ok(kVersion)}, 2, 1, kTagline},
      {"marker three times", {ok("500SIE"), ok(" 500SIE "), ok("x|500SIE")}, 3, 0, session::notConnectMessage()},
      {"failure then version", {failed(), ok(kVersion)}, 2, 1, check},
      {"HTTP 500 three times", {failed(500), failed(500), failed(500)}, 3, 0, session::notConnectMessage()},
      {"failure then other version", {failed(), ok("v 1")}, 2, 0, session::downloadMessage()},
  };
  for (const Outcome& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one form, so the line is put back; otherwise a case that expects the tagline
    // could see the message of the case before. Posts also pile up, hence the count taken as a
    // difference.
    form.ShowMessageAds(kTagline);
    const std::size_t before = http->posts().size();
    for (const ScriptedReply& r : c.script) http->push(r);
    form.bot_server();
    EXPECT_EQ(http->posts().size() - before, c.posts);
    EXPECT_EQ(http->scriptLeft(), 0u);
    EXPECT_EQ(form.true_bot, c.true_bot);
    EXPECT_EQ(form.busy_bot, 0);
    EXPECT_EQ(form.messageLine(), c.message);
  }
}

TEST_F(BotServerTest, AttemptsAreOneSecondApartOnTheLoopClock) {
  std::vector<scene::Duration> starts;
  for (int i = 0; i < 3; ++i) {
    ScriptedReply r = failed();
    // Notes the loop time from inside each attempt, so the gaps are measured between posts and not
    // between replies.
    r.inFlight = [&] { starts.push_back(rt.loop.now()); };
    http->push(r);
  }
  form.bot_server();
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_GE(starts[1] - starts[0], scene::Duration(1s));
  EXPECT_GE(starts[2] - starts[1], scene::Duration(1s));
  // Three attempts have two pauses, about two seconds in all; the upper bound shows that no third
  // pause comes before the last attempt.
  EXPECT_LT(starts[2] - starts[0], scene::Duration(3s));
}

TEST_F(BotServerTest, SceneKeepsAnimatingAndTabsStayShutWhileThePostIsInFlight) {
  rt.loop.advance(3s);  // the logo's turn from start-up is over
  ScriptedReply slow = ok(kVersion);
  slow.pumps = 100;  // 100 ticks of the network timer: about a second of loop time
  bool logoTurning = false;
  int busyDuringPost = -1;
  // The hook only records values; they are checked after bot_server has returned.
  slow.inFlight = [&] {
    logoTurning = rt.isAnimating("txtLogoE", "RotationAngle.Y");
    busyDuringPost = form.busy_bot;
    rt.clickObject("btnSpins");  // refused, not queued
  };
  http->push(slow);
  const auto before = rt.loop.now();
  form.bot_server();
  EXPECT_TRUE(logoTurning) << "the logo turn starts first and runs during the post";
  EXPECT_FALSE(rt.isAnimating("txtLogoE", "RotationAngle.Y")) << "its frames ran while waiting";
  EXPECT_EQ(busyDuringPost, 1);
  EXPECT_GE(rt.loop.now() - before, scene::Duration(900ms));
  // Still 4 after the post has ended, so the click made during it was dropped and not carried out
  // late.
  EXPECT_EQ(form.botMainMenu, 4);
  EXPECT_EQ(form.busy_bot, 0);
  rt.clickObject("btnSpins");
  EXPECT_EQ(form.botMainMenu, 1) << "open again once the reply passed";
}

TEST_F(BotServerTest, ClosingTheWindowAbandonsAPostInFlightAndTheRetryPause) {
  struct Case {
    const char* when;
    ScriptedReply first;  // the close comes half a second after the first post started
  };
  ScriptedReply hanging = ok(kVersion);
  hanging.pumps = 3000;  // half a minute of network ticks
  // Copied from hanging, so only the outcome and the number of ticks differ.
  ScriptedReply failing = hanging;
  failing.reply = {.ok = false, .status = 0, .body = {}, .error = "connection refused"};
  failing.pumps = 1;  // fails at once: the one-second pause before the next attempt follows
  for (const Case& c : {Case{"during the post", hanging}, Case{"during the retry pause", failing}}) {
    SCOPED_TRACE(c.when);
    scene::VirtualClock caseClock;
    scene::Runtime caseRt{caseClock};
    auto caseHttp = std::make_shared<FakeHttp>();
    TForm1 caseForm{caseRt, FormOptions{.cBot_con = 1, .randomSeed = 7, .http = caseHttp}};
    caseHttp->push(c.first);
    // Ready for a second attempt, so that one made after the close would show up as a second post.
    caseHttp->push(hanging);
    // The close has to come from a loop timer, because Form3DCreate is still waiting inside its
    // report at that moment.
    caseRt.loop.addTimer("WindowManager", 500ms, true, [&] { caseRt.loop.requestClose(); });
    EXPECT_THROW(caseForm.Form3DCreate(), scene::LoopClosed);
    // Exactly the time of the close: neither the 3000 ticks nor the rest of the one-second pause
    // is waited out.
    EXPECT_EQ(caseRt.loop.now(), scene::Duration(500ms)) << "the exit waits for no reply";
    EXPECT_EQ(caseHttp->posts().size(), 1u) << "no attempt after the close";
    // Leaving by the exception must still switch the network timer off.
    EXPECT_FALSE(caseRt.loop.timer("TimerBotNet").enabled());
  }
}

TEST_F(BotServerTest, AfterAnotherVersionTheTabsStayShutUntilAReportPasses) {
  http->replyWith("v 18.1.2022-Ab3dE5f");
  form.bot_server();
  EXPECT_EQ(form.true_bot, 0);
  // With true_bot at 0 none of the three tabs may open, so the menu stays at 4, where start-up
  // left it.
  for (const char* tab : {"btnSpins", "btnBets", "btnBankroll"}) rt.clickObject(tab);
  EXPECT_EQ(form.botMainMenu, 4);
  http->replyWith(kVersion);
  form.bot_server();
  rt.clickObject("btnSpins");
  EXPECT_EQ(form.botMainMenu, 1);
}

TEST_F(BotServerTest, AReportStartedDuringAnotherKeepsBusyUntilTheOuterOneEnds) {
  ScriptedReply outer = ok(kVersion);
  outer.pumps = 5;
  int busyAfterInner = -1;
  outer.inFlight = [&] {
    // Queued only now, when the outer post has already taken its own reply, so the inner report
    // gets this one.
    http->replyWith(kVersion);
    form.bot_server();
    busyAfterInner = form.busy_bot;
  };
  http->push(outer);
  form.bot_server();
  // The inner report must not clear the flag on its way out, or the tabs would open while the
  // outer post is still running.
  EXPECT_EQ(busyAfterInner, 1);
  EXPECT_EQ(form.busy_bot, 0);
  EXPECT_EQ(http->posts().size(), 3u);
}

TEST_F(BotServerTest, CalculationsReportOnceTheHistoryGrowsPastTheLastReportedLength) {
  // More replies than the test uses, so that an unexpected report shows in the post count and not
  // as an empty script.
  for (int i = 0; i < 20; ++i) http->replyWith(kVersion);
  enterSpins({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(http->posts().size(), 1u) << "ten spins do not pass send_stat";
  enterSpins({11});
  ASSERT_EQ(http->posts().size(), 2u);
  EXPECT_EQ(field(http->posts().back(), "stat"), "1>2>3>4>5>6>7>8>9>10>11>");
  // The rule compares lengths: after 11 is reported, undo gives 10 and the next spin 11, which is
  // not longer. The spin after that makes 12 and is sent.
  EXPECT_EQ(form.send_stat, 11);
  if (form.botMainMenu != 1) rt.clickObject("btnSpins");
  rt.clickObject("btnDel");
  ASSERT_EQ(form.engine.ar_Stat.size(), 10u);
  enterSpins({12});
  EXPECT_EQ(http->posts().size(), 2u) << "undo then a spin: no longer than at the last report";
  enterSpins({13});
  EXPECT_EQ(http->posts().size(), 3u);
}

TEST_F(BotServerTest, NewGameReportsTheNewSessionWithEmptyHistoryAndResetCredits) {
  for (int i = 0; i < 4; ++i) http->replyWith(kVersion);
  enterSpins({5, 17, 17, 0});
  const std::string oldId = form.id_session;
  // Taken after the four spins, so the difference counts only what the new game sends.
  const std::size_t before = http->posts().size();
  if (form.botMainMenu != 1) rt.clickObject("btnSpins");
  rt.clickObject("btnNext");
  ASSERT_EQ(http->posts().size(), before + 1);
  const platform::HttpPost& p = http->posts().back();
  EXPECT_NE(field(p, "id"), oldId);
  EXPECT_EQ(field(p, "id"), form.id_session);
  EXPECT_EQ(field(p, "stat"), "");
  EXPECT_EQ(field(p, "graph"), "0>");
  for (const char* f : {"start", "min", "max", "finish"}) EXPECT_EQ(field(p, f), "0") << f;
  EXPECT_EQ(form.true_bot, 1);
  enterSpins({8});
  // One spin is enough here, although ten were not after start-up: the new game also lowers the
  // length that a history must pass.
  EXPECT_EQ(http->posts().size(), before + 2) << "after a new game every new spin is reported";
  EXPECT_EQ(field(http->posts().back(), "stat"), "8>");
}

TEST(BotServerOff, ReportingOffOrNoPortSendsNothingAndOpensTheViews) {
  for (int con : {0, -1, 1}) {
    SCOPED_TRACE(con);
    scene::VirtualClock clock;
    scene::Runtime rt{clock};
    auto http = std::make_shared<FakeHttp>();
    // cBot_con 1 without a port behaves as reporting off.
    TForm1 form{rt, FormOptions{.cBot_con = con, .randomSeed = 1, .http = con == 1 ? nullptr : http}};
    // Set to 0 first, so that the 1 checked below can only come from Form3DCreate.
    form.true_bot = 0;
    form.Form3DCreate();
    EXPECT_EQ(form.true_bot, 1);
    EXPECT_TRUE(http->posts().empty());
    EXPECT_EQ(form.messageLine(), kTagline);
  }
}

}  // namespace
}  // namespace korvex::app
