// The detached start and the loopback probe on the real system: the started program's streams,
// session and parent, a program that cannot be started, and a port with and without a listener.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/detached_process.h"

namespace korvex::platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "korvex-detached-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits (up to a generous limit, for a loaded machine) until the file holds `marker`.
std::string waitForText(const fs::path& p, const std::string& marker) {
  for (int i = 0; i < 1000; ++i) {
    const std::string text = readFile(p);
    if (text.find(marker) != std::string::npos) return text;
    std::this_thread::sleep_for(10ms);
  }
  return readFile(p);
}

TEST(StartDetached, TheProgramRunsInItsOwnSessionNotAsOurChildWithItsStreamsOnTheLogAndNoInput) {
  TempDir dir;
  const fs::path log = dir.path / "server.log";
  {
    std::ofstream(log) << "earlier line\n";  // the log is appended to
  }
  // The shell prints its pid, its session id, what it read from standard input, and a
  // line on standard error, then waits to be stopped.
  const DetachedStart started = startDetached(
      "/bin/sh",
      {"-c",
       "echo \"pid $$\"; echo \"sid $(ps -o sid= -p $$ | tr -d ' ')\"; read line; echo \"read [$line] $?\"; "
       "echo 'on stderr' >&2; echo done; exec sleep 60"},
      log);
  ASSERT_TRUE(started.ok) << started.error;
  ASSERT_GT(started.pid, 0);
  const pid_t pid = static_cast<pid_t>(started.pid);
  const std::string text = waitForText(log, "done\n");
  EXPECT_EQ(text.rfind("earlier line\n", 0), 0u) << text;
  EXPECT_NE(text.find("pid " + std::to_string(pid) + "\n"), std::string::npos) << text;
  // Its session is the one the first child made (the program is not its leader, so it can never
  // take a terminal), not this process's.
  const std::size_t sid = text.find("sid ");
  ASSERT_NE(sid, std::string::npos) << text;
  EXPECT_NE(std::stol(text.substr(sid + 4)), static_cast<long>(getsid(0)))
      << "a session of its own: " << text;
  EXPECT_NE(std::stol(text.substr(sid + 4)), static_cast<long>(pid)) << text;
  EXPECT_NE(text.find("read [] 1\n"), std::string::npos) << "standard input is empty: " << text;
  EXPECT_NE(text.find("on stderr\n"), std::string::npos) << text;
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "it is not this process's child";
  EXPECT_EQ(errno, ECHILD);
  EXPECT_EQ(kill(pid, 0), 0) << "it runs";
  kill(pid, SIGTERM);
}

TEST(StartDetached, AProgramThatCannotStartOrALogThatCannotBeOpenedIsAnErrorWithItsReason) {
  TempDir dir;
  const fs::path notExecutable = dir.path / "plain.txt";
  std::ofstream(notExecutable) << "text\n";
  struct Case {
    fs::path program;
    fs::path log;
    std::string reason;
  };
  const Case cases[] = {
      {dir.path / "missing", dir.path / "a.log", "cannot run it: No such file or directory"},
      {notExecutable, dir.path / "b.log", "cannot run it: Permission denied"},
      {"/bin/sh", dir.path / "no-folder" / "c.log", "cannot open the log"},
  };
  for (const Case& c : cases) {
    const DetachedStart started = startDetached(c.program, {}, c.log);
    EXPECT_FALSE(started.ok) << c.program;
    EXPECT_NE(started.error.find(c.reason), std::string::npos) << started.error;
  }
}

TEST(LoopbackAnswers, TrueWhileAServerListensFalseOnceItIsGone) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 4), 0);
  socklen_t len = sizeof a;
  ASSERT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
  const int port = ntohs(a.sin_port);
  EXPECT_TRUE(loopbackAnswers(port, 1000ms));
  close(s);
  EXPECT_FALSE(loopbackAnswers(port, 1000ms));
  EXPECT_FALSE(loopbackAnswers(0, 1000ms));
  EXPECT_FALSE(loopbackAnswers(70000, 1000ms));
}

}  // namespace
}  // namespace korvex::platform
