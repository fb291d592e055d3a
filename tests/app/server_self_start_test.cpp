// The server's self-start: which address korvex serves itself, where it looks for korvex-statd, the
// decision over a fake machine, and the first report on the virtual clock waiting for the server it
// started.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "app/server_self_start.h"
#include "app/tform1.h"
#include "platform/http_fake.h"
#include "scene/clock.h"
#include "scene/runtime.h"

namespace korvex::app {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A machine where servers listen on the ports in `listening`, the paths in `programs` are programs,
// and a started korvex-statd listens once `answersAfterProbes` probes have asked after the start.
struct FakeMachine final : SelfStartMachine {
  // Ports that answer from the outset. answers() adds to this set once a started server is due, so
  // a port stays open until a test clears it.
  std::set<int> listening;
  std::set<fs::path> programs;
  // Success, process id and error text, in that order. The 4242 turns up again in the diagnostics
  // that a successful start writes.
  platform::DetachedStart startResult{true, 4242, {}};
  int answersAfterProbes = 0;  // probes after the start before the port answers; -1: never
  struct Start {
    fs::path program;
    std::vector<std::string> args;
    fs::path log;
  };
  // Every call to start() is recorded here, failed ones included, so its size counts attempts and
  // not running servers.
  std::vector<Start> starts;
  int probes = 0;
  int probesSinceStart = 0;

  // Probing is also what moves the fake forward: there is no timer, and a started server begins to
  // listen only as a result of being asked often enough.
  bool answers(int port) override {
    ++probes;
    // The order of the conditions matters, because the increment runs only after a successful
    // start with a delay that is not negative. With answersAfterProbes at 5, the first five probes
    // after the start fail and the sixth, 6 > 5, opens the port; with 0 the first one does.
    if (!starts.empty() && startResult.ok && answersAfterProbes >= 0 &&
        ++probesSinceStart > answersAfterProbes) {
      // The port opened is the one being probed, not one read from the recorded arguments, so
      // those need checks of their own.
      listening.insert(port);
    }
    return listening.count(port) > 0;
  }
  // A lookup by exact path that never touches the disk, so the paths in these tests need not
  // exist.
  bool isProgram(const fs::path& path) override { return programs.count(path) > 0; }
  platform::DetachedStart start(const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& log) override {
    starts.push_back({program, args, log});
    return startResult;
  }
};

// The three places a program may be found, named in the order in which planSelfStart is expected
// to prefer them.
const fs::path kBeside = "/opt/kx/bin/korvex-statd";
const fs::path kBuildTree = "/src/build/tools/korvex-statd/korvex-statd";
const fs::path kPackage = "/usr/bin/korvex-statd";

TEST(SelfServedPort, OnlyAPlainLoopbackHttpAddressWithAPortIsServedByKorvex) {
  const std::map<std::string, std::optional<int>> cases = {
      {"http://127.0.0.1:8017", 8017},
      {"http://127.0.0.1:8017/", 8017},
      {"HTTP://LocalHost:9000", 9000},
      {"http://127.0.0.1:1", 1},
      {"http://127.0.0.1", std::nullopt},          // no port given
      {"http://127.0.0.1:0", std::nullopt},        // not a port a server listens on
      {"http://127.0.0.1:65536", std::nullopt},    // out of range
      {"http://127.0.0.1:80x", std::nullopt},      // not a number
      {"http://127.0.0.1:8017/kx", std::nullopt},  // a path: some other server's
      {"https://127.0.0.1:8017", std::nullopt},    // korvex-statd serves plain HTTP
      {"http://127.0.0.2:8017", std::nullopt},
      {"http://10.0.0.5:8017", std::nullopt},
      {"http://stats.example:8017", std::nullopt},
      {"http://user@127.0.0.1:8017", std::nullopt},
  };
  for (const auto& [address, port] : cases) {
    // An empty optional equals no number, not even 0, so an address korvex does not serve must
    // give no value at all.
    EXPECT_EQ(selfServedPort(address), port) << address;
  }
}

// The order of the result is the order of preference. The build tree entry is expected only where
// korvex itself lies in src/app: /src/build/src/app/korvex leads to
// /src/build/tools/korvex-statd/korvex-statd.
TEST(StatdCandidates, BesideKorvexThenTheBuildTreeThenThePackageFolder) {
  struct Case {
    fs::path self;
    fs::path packageBin;
    const char* suffix;
    std::vector<fs::path> expected;
  };
  // When the folder of korvex is also the package folder, the path must be listed once, not twice.
  // An empty package folder or an empty own path drops its entry instead of yielding a bare file
  // name, and the suffix is added to the program's name.
  const Case cases[] = {
      {"/usr/bin/korvex", "/usr/bin", "", {"/usr/bin/korvex-statd"}},  // the package: one place
      {"/home/p/.local/bin/korvex",
       "/usr/bin",
       "",
       {"/home/p/.local/bin/korvex-statd", "/usr/bin/korvex-statd"}},
      {"/src/build/src/app/korvex",
       "/usr/bin",
       "",
       {"/src/build/src/app/korvex-statd", "/src/build/tools/korvex-statd/korvex-statd",
        "/usr/bin/korvex-statd"}},
      {"C:/Games/korvex/korvex.exe", "", ".exe", {"C:/Games/korvex/korvex-statd.exe"}},
      {"", "/usr/bin", "", {"/usr/bin/korvex-statd"}},  // the system did not say where korvex is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(statdCandidates(c.self, c.packageBin, c.suffix), c.expected) << c.self;
  }
}

TEST(PlanSelfStart, StartsOnlyForTheBuiltInAddressWhenNothingAnswersAndAProgramIsThere) {
  struct Case {
    const char* name;
    std::string address;
    bool fromUser;
    bool answering;
    std::set<fs::path> programs;
    fs::path stateDir;
    SelfStartStep step;
    fs::path program;
  };
  // Every row is offered all three candidates; the row's `programs` decides which of them exist on
  // the fake machine. That way the rows with two programs show that the earlier candidate wins.
  const std::vector<fs::path> all = {kBeside, kBuildTree, kPackage};
  // The rows pin down which fact decides first. An address from the user is left alone even when
  // it is the loopback one and a program is there, and a server that already answers is used
  // although a program could be started.
  const Case cases[] = {
      {"--server or KORVEX_SERVER named it",
       "http://127.0.0.1:8017",
       true,
       false,
       {kBeside},
       "/s",
       SelfStartStep::leaveAlone,
       {}},
      {"named, another server",
       "http://10.0.0.5:8017",
       true,
       false,
       {kBeside},
       "/s",
       SelfStartStep::leaveAlone,
       {}},
      {"a built-in address elsewhere",
       "https://stats.example",
       false,
       false,
       {kBeside},
       "/s",
       SelfStartStep::leaveAlone,
       {}},
      {"default and answering",
       "http://127.0.0.1:8017",
       false,
       true,
       {kBeside},
       "/s",
       SelfStartStep::answering,
       {}},
      {"default, silent, program beside",
       "http://127.0.0.1:8017",
       false,
       false,
       {kBeside, kPackage},
       "/s",
       SelfStartStep::start,
       kBeside},
      {"default, silent, build tree",
       "http://127.0.0.1:8017",
       false,
       false,
       {kBuildTree, kPackage},
       "/s",
       SelfStartStep::start,
       kBuildTree},
      {"default, silent, package folder",
       "http://127.0.0.1:8017",
       false,
       false,
       {kPackage},
       "/s",
       SelfStartStep::start,
       kPackage},
      {"default, silent, no program",
       "http://127.0.0.1:8017",
       false,
       false,
       {},
       "/s",
       SelfStartStep::noProgram,
       {}},
      {"default, silent, no state folder",
       "http://127.0.0.1:8017",
       false,
       false,
       {kBeside},
       "",
       SelfStartStep::noStateDir,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMachine machine;
    // 8017 is the port in the address of the answering row, so the very first probe finds it open.
    if (c.answering) machine.listening.insert(8017);
    machine.programs = c.programs;
    const SelfStartPlan plan = planSelfStart({c.address, c.fromUser, all, c.stateDir}, machine);
    EXPECT_EQ(plan.step, c.step);
    EXPECT_EQ(plan.program, c.program);
    EXPECT_TRUE(machine.starts.empty()) << "planning starts nothing";
    // This covers the built-in address elsewhere as well: the address and where it came from
    // settle the step before the machine is asked anything.
    if (c.step == SelfStartStep::leaveAlone) {
      EXPECT_EQ(machine.probes, 0) << "a server of the user's is not probed";
    }
    // The log is the state folder plus a fixed file name, so "/s" gives "/s/korvex-statd.log". The
    // port travels as a separate argument in text form.
    if (c.step == SelfStartStep::start) {
      EXPECT_EQ(plan.log, fs::path("/s/korvex-statd.log"));
      EXPECT_EQ(plan.args, (std::vector<std::string>{"--port", "8017"}));
    }
  }
}

TEST(PlanSelfStart, TheServerListensOnThePortOfTheAddress) {
  FakeMachine machine;
  machine.programs = {kBeside};
  // A port other than 8017 shows that the argument is taken from the address and is not a
  // constant.
  const SelfStartPlan plan = planSelfStart({"http://localhost:9123", false, {kBeside}, "/s"}, machine);
  EXPECT_EQ(plan.step, SelfStartStep::start);
  EXPECT_EQ(plan.args, (std::vector<std::string>{"--port", "9123"}));
}

TEST(UnansweredServerMessage, NamesTheAddressTheErrorAndWhyNoServerWasStarted) {
  // With an empty reason the sentence goes straight from the error to its closing words. The whole
  // text is compared, so a stray separator would show.
  const std::string plain = unansweredServerMessage("http://10.0.0.5:8017", "Connection refused", "");
  EXPECT_EQ(plain,
            "no statistics server answered at http://10.0.0.5:8017 (Connection refused); the views stay shut "
            "until a server answers");
  const std::string withWhy = unansweredServerMessage("http://127.0.0.1:8017", "Connection refused",
                                                      "korvex-statd was not found (looked for /a)");
  EXPECT_NE(withWhy.find("http://127.0.0.1:8017"), std::string::npos);
  EXPECT_NE(withWhy.find("korvex-statd was not found (looked for /a)"), std::string::npos);
}

// The first report of a form with the self-start, on the virtual clock.
struct FormSelfStart : ::testing::Test {
  // The body of the fake server's successful reply. The first test below expects the views to open
  // on it.
  const std::string kVersion = "v 17.4.2021-Qm7tW2p";
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  std::shared_ptr<platform::FakeHttp> http = std::make_shared<platform::FakeHttp>();
  std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
  std::ostringstream diagnostics;
  // Declared after the runtime, the fakes and the diagnostics stream, so it is destroyed before
  // them. The form holds a plain pointer to the stream and must not outlive it.
  std::unique_ptr<TForm1> form;

  // The first report runs inside this call, so replies must be queued and the machine set up
  // before it; the results can be checked as soon as it returns.
  void start(const std::string& address, bool fromUser, std::vector<fs::path> programs = {kBeside}) {
    // The self-start facts and the form's RSS_host get the same address, so the port probed and
    // the server posted to agree. The machine is shared, which lets a test inspect it afterwards.
    auto selfStart = std::make_shared<ServerSelfStart>(
        SelfStartFacts{address, fromUser, std::move(programs), "/state/korvex"}, machine);
    form = std::make_unique<TForm1>(rt, FormOptions{.cBot_con = 1,
                                                    .randomSeed = 7,
                                                    .http = http,
                                                    .RSS_host = address,
                                                    .selfStart = selfStart,
                                                    .diagnostics = &diagnostics});
    form->Form3DCreate();
  }
  // The next post succeeds only when the fake server listens by then.
  void replyIfListening(int port) {
    platform::ScriptedReply r{.reply = {.ok = true, .status = 200, .body = kVersion, .error = {}}};
    // The scripted reply is a 200 whatever the state of the port. The hook notes whether the port
    // was open when the post was made, so a test that cares about the order has to check the flag.
    r.inFlight = [this, port] { listeningAtFirstPost = machine->listening.count(port) > 0; };
    http->push(r);
  }
  // Starts out false, so a test that expects it to be true also fails when no post was made.
  bool listeningAtFirstPost = false;
};

TEST_F(FormSelfStart, TheFirstReportStartsTheServerWaitsForItAndItsFirstAttemptSucceeds) {
  machine->programs = {kBeside};
  // The probe made before the start does not count towards these five, so the report has to keep
  // asking until the sixth probe after it.
  machine->answersAfterProbes = 5;  // some frames of the loop before it listens
  replyIfListening(8017);
  start("http://127.0.0.1:8017", false);
  ASSERT_EQ(machine->starts.size(), 1u);
  EXPECT_EQ(machine->starts[0].program, kBeside);
  EXPECT_EQ(machine->starts[0].log, fs::path("/state/korvex/korvex-statd.log"));
  EXPECT_TRUE(listeningAtFirstPost) << "the first attempt went out once the server listened";
  // A post sent while the server was still starting would raise this count, so one post means that
  // no attempt was spent on waiting.
  EXPECT_EQ(http->posts().size(), 1u) << "one attempt was enough";
  EXPECT_EQ(form->true_bot, 1) << "the views open";
  // The text searched for stops after the process id, which leaves the rest of the message free to
  // change.
  EXPECT_NE(diagnostics.str().find("started " + kBeside.string() + " on port 8017 (pid 4242"),
            std::string::npos)
      << diagnostics.str();
}

TEST_F(FormSelfStart, LaterReportsStartNothing) {
  machine->programs = {kBeside};
  replyIfListening(8017);
  start("http://127.0.0.1:8017", false);
  machine->listening.clear();  // the server went away
  // The reply is queued first because bot_server makes the second report directly, without
  // creating the form again.
  http->replyWith(kVersion);
  form->bot_server();
  EXPECT_EQ(machine->starts.size(), 1u);
}

TEST_F(FormSelfStart, AServerNamedByTheUserIsNeverStartedOrProbed) {
  // Three failures are queued for the one report, so that an attempt repeated within it is refused
  // as well.
  http->failWith("Connection refused");
  http->failWith("Connection refused");
  http->failWith("Connection refused");
  start("http://127.0.0.1:8017", true);
  EXPECT_TRUE(machine->starts.empty());
  EXPECT_EQ(machine->probes, 0);
  EXPECT_EQ(form->true_bot, 0);
  // Compared in full: one line, and no reason between the error and the closing words, since no
  // start was tried.
  EXPECT_EQ(diagnostics.str(),
            "korvex: no statistics server answered at http://127.0.0.1:8017 (Connection refused); the views "
            "stay shut until a server answers\n");
}

TEST_F(FormSelfStart, WhenNoServerCouldBeHadTheUserIsToldWhereAndWhyOnce) {
  struct Case {
    const char* name;
    std::set<fs::path> programs;
    platform::DetachedStart startResult;
    int answersAfterProbes;
    std::string why;
  };
  // Each row stops the self-start at a later stage: finding a program, starting it, waiting for
  // it. In the first row the start result is never used. In the last, -1 keeps the port shut until
  // the 5000 ms are over, which pass on the virtual clock and not in real time.
  const Case cases[] = {
      {"no program",
       {},
       {true, 1, {}},
       0,
       "korvex-statd was not found (looked for " + kBeside.string() + ", " + kPackage.string() + ")"},
      {"the start failed",
       {kBeside},
       {false, 0, "cannot run it: Permission denied"},
       0,
       "korvex-statd was not started: " + kBeside.string() + ": cannot run it: Permission denied"},
      {"started, never listens",
       {kBeside},
       {true, 77, {}},
       -1,
       "the korvex-statd started from " + kBeside.string() + " did not answer within 5000 ms; see " +
           "/state/korvex/korvex-statd.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own clock, machine, stream and form instead of the fixture's, because
    // whether the user has been told already must not carry over from one case to the next.
    scene::VirtualClock caseClock;
    scene::Runtime caseRt{caseClock};
    auto caseMachine = std::make_shared<FakeMachine>();
    caseMachine->programs = c.programs;
    caseMachine->startResult = c.startResult;
    caseMachine->answersAfterProbes = c.answersAfterProbes;
    auto caseHttp = std::make_shared<platform::FakeHttp>();
    std::ostringstream said;
    for (int i = 0; i < 3; ++i) caseHttp->failWith("Connection refused");
    TForm1 caseForm(
        caseRt,
        FormOptions{.cBot_con = 1,
                    .randomSeed = 7,
                    .http = caseHttp,
                    .RSS_host = "http://127.0.0.1:8017",
                    .selfStart = std::make_shared<ServerSelfStart>(
                        SelfStartFacts{"http://127.0.0.1:8017", false, {kBeside, kPackage}, "/state/korvex"},
                        caseMachine),
                    .diagnostics = &said});
    caseForm.Form3DCreate();
    EXPECT_EQ(caseForm.true_bot, 0);
    // The reason has to follow the error directly after the semicolon, so it is searched for
    // together with the text before it.
    EXPECT_NE(said.str().find(
                  "no statistics server answered at http://127.0.0.1:8017 (Connection refused); " + c.why),
              std::string::npos)
        << said.str();
    // The second report needs failures of its own, queued before the call.
    for (int i = 0; i < 3; ++i) caseHttp->failWith("Connection refused");
    const std::size_t before = said.str().size();
    caseForm.bot_server();
    // The stream only grows, so an unchanged length proves that nothing was written.
    EXPECT_EQ(said.str().size(), before) << "a later report that fails says nothing more";
    // An upper limit because the case without a program starts nothing, while the other two make
    // one attempt that the second report must not repeat.
    EXPECT_LE(caseMachine->starts.size(), 1u);
  }
}

}  // namespace
}  // namespace korvex::app
