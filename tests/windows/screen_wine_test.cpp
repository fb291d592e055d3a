// The Windows screen port under Wine, on a private Xvfb: korvex-screen-probe.exe shows a window of
// known pixels in one process, and in another copies rectangles of it through the port and checks
// every pixel, and that rectangles off the screen are refused (screen_probe/screen_probe.cpp).
//
// Runs when KORVEX_WINDOWS_TEST_PROGRAMS names the folder of the Windows test programs and
// WINEPREFIX a Wine prefix made for the run (scripts/windows/test.sh sets both); skipped otherwise.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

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

  std::unique_ptr<Child> probe(const std::string& mode) {
    const std::map<std::string, std::string> env{{"WINEPREFIX", envOr("WINEPREFIX", "")},
                                                 {"WINEDEBUG", "-all"},
                                                 {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
    return std::make_unique<Child>(wine_,
                                   std::vector<std::string>{programs_ + "/korvex-screen-probe.exe", mode},
                                   server_->display(), (dir_ / (mode + ".log")).string(), env);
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

}  // namespace
}  // namespace korvex::e2e
