// End to end, the server's self-start: the built korvex under Xvfb with temporary XDG folders and
// nothing listening at its built-in address starts the korvex-statd beside it in the build tree,
// its first report reaches that server (the views open), the server's log lands in the temporary
// state folder, and the server outlives korvex.
//
// The built-in address is the player's own port 8017, so each test moves its whole process into a
// private network namespace first (as root: unshare(CLONE_NEWNET), then `ip link set lo up`); the
// X server starts after that, inside it (its abstract socket belongs to the namespace). gtest's
// CTest discovery runs every test in a process of its own, so nothing else shares the namespace.
// Without root the tests are skipped. The test process is a subreaper, so the detached server,
// once korvex has ended, becomes its child and can be stopped and reaped.
#include <gtest/gtest.h>
#include <httplib.h>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kCaption = "Korvex v 17.4.2021";
constexpr int kBuiltInPort = 8017;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The korvex-statd processes a korvex log says it started.
std::vector<pid_t> startedServers(const std::string& log) {
  std::vector<pid_t> pids;
  static const std::regex started(R"(korvex: started \S*korvex-statd on port 8017 \(pid (\d+), log )");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), started); it != std::sregex_iterator(); ++it) {
    pids.push_back(static_cast<pid_t>(std::stol((*it)[1])));
  }
  return pids;
}

// Reaps the process if it has ended (it is this process's child once its parent is gone); true
// while it runs.
bool serverRuns(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == pid) return false;
  return kill(pid, 0) == 0;
}

// The sessions the server at the built-in port stores, with the number of reports of each; nullopt
// when it does not answer.
std::optional<std::string> storedSessions() {
  httplib::Client client("127.0.0.1", kBuiltInPort);
  client.set_connection_timeout(2);
  const auto res = client.Get("/kx/sessions");
  if (!res || res->status != 200) return std::nullopt;
  return res->body;
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SelfStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace: self-start test skipped";
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): end-to-end test skipped";
    ASSERT_FALSE(findOnPath("ip").empty()) << "ip is missing: bash scripts/install-deps.sh installs iproute2";
    if (unshare(CLONE_NEWNET) != 0) {
      GTEST_SKIP() << "no private network namespace here (" << std::strerror(errno)
                   << "): self-start test skipped";
    }
    ASSERT_EQ(std::system("ip link set lo up"), 0) << "the namespace's loopback did not come up";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_FALSE(waitForLoopbackPort(kBuiltInPort, 0ms)) << "the private namespace already has a server";
    unsetenv("KORVEX_SERVER");  // the built-in address, whatever the caller's environment names

    std::string tmpl = (fs::temp_directory_path() / "korvex-selfstart-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    server_ = std::make_unique<XServer>(xvfb);
  }

  void TearDown() override {
    programs_.clear();
    for (pid_t pid : servers_) {
      if (serverRuns(pid)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    server_.reset();
    if (!dir_.empty()) {
      std::error_code ec;
      fs::remove_all(dir_, ec);
    }
  }

  // Starts korvex number `n` with its log at dir/korvex-N.log (its XDG folders beside it).
  Child& startKorvex(int n) {
    const std::string log = (dir_ / ("korvex-" + std::to_string(n) + ".log")).string();
    logs_.push_back(log);
    programs_.push_back(
        std::make_unique<Child>(KORVEX_BIN, std::vector<std::string>{}, server_->display(), log));
    return *programs_.back();
  }
  fs::path stateDir(int n) const {
    return dir_ / ("korvex-" + std::to_string(n) + ".log.xdg") / "XDG_STATE_HOME" / "korvex";
  }
  std::string log(int n) const { return readFile(logs_.at(static_cast<std::size_t>(n))); }

  // Waits until the server stores `sessions` sessions, each with a report.
  std::string waitForSessions(int sessions) {
    std::string last;
    for (int i = 0; i < 300; ++i) {
      if (auto body = storedSessions()) {
        last = *body;
        if (countOf(last, "\"reports\":1") == sessions) return last;
      }
      std::this_thread::sleep_for(100ms);
    }
    return last;
  }

  fs::path dir_;
  std::unique_ptr<XServer> server_;
  std::vector<std::string> logs_;
  std::vector<std::unique_ptr<Child>> programs_;
  std::set<pid_t> servers_;  // every server a korvex said it started, stopped at the end
};

TEST_F(SelfStart, KorvexStartsTheServerItsFirstReportReachesItAndItOutlivesKorvex) {
  Child& korvex = startKorvex(0);
  const auto window = findWindow(server_->display(), kCaption, 30s);
  ASSERT_TRUE(window) << "the korvex window did not appear; its log: " << log(0);

  const std::string sessions = waitForSessions(1);
  EXPECT_EQ(countOf(sessions, "\"reports\":1"), 1)
      << "the first report reached the started server: " << sessions << "\nkorvex's log: " << log(0);
  const std::vector<pid_t> started = startedServers(log(0));
  servers_.insert(started.begin(), started.end());
  ASSERT_EQ(started.size(), 1u) << log(0);
  EXPECT_EQ(log(0).find("no statistics server answered"), std::string::npos) << "the views open: " << log(0);

  const fs::path serverLog = stateDir(0) / "korvex-statd.log";
  EXPECT_NE(readFile(serverLog).find("listening on http://127.0.0.1:8017"), std::string::npos)
      << serverLog << ": " << readFile(serverLog);

  ASSERT_TRUE(askWindowToClose(server_->display(), window->id));
  EXPECT_EQ(korvex.waitExit(10s), std::optional<int>(0)) << log(0);
  const pid_t pid = started.front();
  EXPECT_TRUE(serverRuns(pid)) << "korvex-statd outlives korvex";
  EXPECT_TRUE(storedSessions().has_value()) << "and still answers";

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid) << "the server became this process's child when korvex ended";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "it stopped cleanly";
  EXPECT_NE(readFile(serverLog).find("stopped with 1 reports stored"), std::string::npos)
      << readFile(serverLog);
}

TEST_F(SelfStart, TwoKorvexStartedTogetherShareOneServer) {
  startKorvex(0);
  startKorvex(1);
  const std::string sessions = waitForSessions(2);
  EXPECT_EQ(countOf(sessions, "\"reports\":1"), 2) << "both first reports arrived: " << sessions << "\n"
                                                   << log(0) << log(1);
  std::vector<pid_t> started = startedServers(log(0));
  const std::vector<pid_t> second = startedServers(log(1));
  started.insert(started.end(), second.begin(), second.end());
  servers_.insert(started.begin(), started.end());
  ASSERT_GE(started.size(), 1u) << log(0) << log(1);
  for (int n : {0, 1}) EXPECT_EQ(log(n).find("no statistics server answered"), std::string::npos) << log(n);

  // A server started while the other one already listens refuses the port and ends; one runs.
  const auto runningNow = [&started] {
    int n = 0;
    for (pid_t pid : started) n += serverRuns(pid) ? 1 : 0;
    return n;
  };
  int running = runningNow();
  for (int i = 0; i < 100 && running > 1; ++i) {
    std::this_thread::sleep_for(100ms);
    running = runningNow();
  }
  EXPECT_EQ(running, 1) << log(0) << log(1);
  std::string serverLogs;
  for (int n : {0, 1}) serverLogs += readFile(stateDir(n) / "korvex-statd.log");
  EXPECT_EQ(countOf(serverLogs, "listening on http://127.0.0.1:8017"), 1) << serverLogs;
  EXPECT_EQ(countOf(serverLogs, "cannot listen"), static_cast<int>(started.size()) - 1) << serverLogs;
}

}  // namespace
}  // namespace korvex::e2e
