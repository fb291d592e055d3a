// Helpers the korvex-statd suites share: a temporary database per test, a report form, and the
// real binary run as a child process with its standard error on a pipe.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvex::statd {
namespace {

[[maybe_unused]] std::string tempDb() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string path =
      ::testing::TempDir() + "korvex_statd_" + info->name() + "_" + std::to_string(::getpid()) + ".db";
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
  return path;
}

std::string report(const std::string& id, const std::string& debug = "x", const std::string& stat = "17>0>") {
  return "id=" + id + "&stat=" + stat + "&start=0&min=-5&max=3&finish=-2&graph=0>-5>3>-2>&debug=" + debug +
         "&ver=Qm7tW";
}

// The real binary, its standard error on a pipe.
struct StatdProcess {
  pid_t pid = -1;
  int err = -1;

  // `cwd`: the folder it runs in (default: the test's own). `unprivileged`: run as the user nobody
  // when the test runs as root (where file permissions would not apply).
  explicit StatdProcess(const std::vector<std::string>& args, const std::string& cwd = {},
                        bool unprivileged = false) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 2);
      close(fds[0]);
      if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
      if (unprivileged && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
        _exit(125);
      }
      std::vector<char*> argv{const_cast<char*>(KORVEX_STATD_BIN)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KORVEX_STATD_BIN, argv.data());
      _exit(127);
    }
    close(fds[1]);
    err = fds[0];
  }
  ~StatdProcess() {
    if (pid > 0 && !exited) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    if (err >= 0) close(err);
  }
  // Everything it writes to standard error until it closes it (it ends).
  std::string readAll() const {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(err, buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }
  std::string readLine() const {
    std::string line;
    char ch = 0;
    while (read(err, &ch, 1) == 1 && ch != '\n') line += ch;
    return line;
  }
  // The exit status once the process has ended, waiting at most 10 s; nullopt while it runs.
  std::optional<int> waitExit() {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        exited = true;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }
  // Whether the process has SIGTERM blocked already (it blocks it first thing in main).
  bool blocksSigterm() const {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) == 0)
        return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    }
    return false;
  }
  bool exited = false;
};

}  // namespace
}  // namespace korvex::statd
