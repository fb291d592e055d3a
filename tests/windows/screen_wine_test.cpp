// The Windows screen port under Wine, on a private Xvfb: korvex-screen-probe.exe shows a window of
// known pixels in one process, and in another copies rectangles of it through the port and checks
// every pixel, and that rectangles off the screen are refused (screen_probe/screen_probe.cpp);
// korvex-guard-probe.exe asks the table guard about a table-like window it moves and covers
// (screen_probe/guard_probe.cpp).
//
// Runs when KORVEX_WINDOWS_TEST_PROGRAMS names the folder of the Windows test programs and
// WINEPREFIX a Wine prefix made for the run (scripts/windows/test.sh sets both); skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x_session.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowsScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    programs_ = envOr("KORVEX_WINDOWS_TEST_PROGRAMS", "");
    if (programs_.empty()) {
      GTEST_SKIP()
          << "KORVEX_WINDOWS_TEST_PROGRAMS is not set: bash scripts/windows/test.sh runs these tests";
    }
    ASSERT_FALSE(envOr("WINEPREFIX", "").empty()) << "WINEPREFIX names the Wine prefix made for the run";
    wine_ = envOr("KORVEX_WINE", findOnPath("wine64"));
    if (wine_.empty()) wine_ = "/usr/lib/wine/wine64";
    const std::string xvfb = findOnPath("Xvfb");
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: bash scripts/install-deps.sh installs it";
    std::string dir = (std::filesystem::temp_directory_path() / "korvex-screen-wine-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    dir_ = dir;
    server_ = std::make_unique<XServer>(xvfb);
    endWineSession();
  }

  void TearDown() override {
    check_.reset();
    window_.reset();
    if (server_) endWineSession();
    server_.reset();
    if (!dir_.empty() && !HasFailure()) std::filesystem::remove_all(dir_);
  }

  // Wine keeps one session per prefix, tied to the display it began on: the test begins its own.
  void endWineSession() const {
    std::string wineserver = envOr("KORVEX_WINESERVER", findOnPath("wineserver"));
    if (wineserver.empty()) wineserver = "/usr/lib/wine/wineserver";
    shell(server_->display(), "'" + wineserver + "' -k 2>/dev/null; '" + wineserver + "' -w");
  }

  // A Windows test program under Wine, its output in `log` (a file name in the test's folder).
  std::unique_ptr<Child> start(const std::string& program, const std::vector<std::string>& args,
                               const std::string& log) {
    const std::map<std::string, std::string> env{{"WINEPREFIX", envOr("WINEPREFIX", "")},
                                                 {"WINEDEBUG", "-all"},
                                                 {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    std::vector<std::string> line{programs_ + "/" + program};
    line.insert(line.end(), args.begin(), args.end());
    return std::make_unique<Child>(wine_, line, server_->display(), (dir_ / log).string(), env);
  }

  std::unique_ptr<Child> probe(const std::string& mode) {
    return start("korvex-screen-probe.exe", {mode}, mode + ".log");
  }

  std::string programs_;
  std::string wine_;
  std::filesystem::path dir_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<Child> window_;
  std::unique_ptr<Child> check_;
};

TEST_F(WindowsScreen, ThePortCopiesAnotherProgramsWindowPixelForPixel) {
  window_ = probe("window");
  const auto windowLog = [&] { return readFile(dir_ / "window.log"); };
  for (const auto deadline = std::chrono::steady_clock::now() + 120s;
       windowLog().find("window shown") == std::string::npos && window_->running() &&
       std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(windowLog().find("window shown"), std::string::npos) << "the probe's window: " << windowLog();

  check_ = probe("check");
  const std::optional<int> status = check_->waitExit(180s);
  const std::string said = readFile(dir_ / "check.log");
  EXPECT_EQ(status, std::optional<int>(0)) << said;
  EXPECT_NE(said.find("every check passed"), std::string::npos) << said;
  EXPECT_NE(said.find("ok the copy of 160x80 at 60,40 holds the painted pixels"), std::string::npos) << said;
  EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;
  EXPECT_TRUE(window_->running()) << "the window stayed while it was copied: " << windowLog();
}

// The line of `said` that begins with `start`, without its line end; empty when there is none.
std::string lineStartingWith(const std::string& said, const std::string& start) {
  std::size_t at = said.rfind('\n' + start);
  if (at != std::string::npos) {
    ++at;
  } else if (said.compare(0, start.size(), start) == 0) {
    at = 0;
  } else {
    return {};
  }
  const std::size_t end = said.find_first_of("\r\n", at);
  return said.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(WindowsScreen, TheTableGuardFindsATableWindowMovedAndNotOneHalfCovered) {
  check_ = start("korvex-guard-probe.exe", {}, "guard.log");
  const std::optional<int> status = check_->waitExit(180s);
  const std::string said = readFile(dir_ / "guard.log");
  // The scores and the times are for the record, not asserted.
  std::cout << "korvex-guard-probe.exe said:\n" << said;
  EXPECT_EQ(status, std::optional<int>(0)) << said;
  EXPECT_NE(said.find("every step passed"), std::string::npos) << said;
  EXPECT_EQ(said.find("FAILED"), std::string::npos) << said;

  // The table window's steps, in the probe's order, and the guard's two answers after each.
  struct Step {
    const char* name;
    const char* check;
    const char* find;
  };
  const Step steps[] = {
      {"in place", "checkTable in place", "findTable in place"},
      {"moved by 3,2", "checkTable not found", "findTable moved by 3,2"},
      {"moved by 340,300", "checkTable not found", "findTable moved by 340,300"},
      {"half covered by another window", "checkTable not found", "findTable not found"},
      {"uncovered", "checkTable in place", "findTable in place"},
  };
  for (const Step& step : steps) {
    const std::string line = lineStartingWith(said, std::string("ok ") + step.name + ":");
    EXPECT_NE(line.find(step.check), std::string::npos) << step.name << ": " << said;
    EXPECT_NE(line.find(step.find), std::string::npos) << step.name << ": " << said;
  }
  // Where the clicker's points went after each move: on the table at its new place.
  EXPECT_FALSE(lineStartingWith(said, "ok the calibration follows the table to 123,92").empty()) << said;
  EXPECT_FALSE(lineStartingWith(said, "ok the calibration follows the table to 463,392").empty()) << said;
}

}  // namespace
}  // namespace korvex::e2e
