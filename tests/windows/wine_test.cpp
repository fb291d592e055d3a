// The Windows build under Wine, each test on a private Xvfb: korvex.exe's window, found by its
// title, shows the tab buttons and the felt table where the headless twin projects them, its texts
// in the fonts of the zip, and a spin clicked on its table reaches the report at a Linux
// korvex-statd; korvex-statd.exe stores a report the Linux korvex posts, answers with the version
// that opens the program's views, and stops cleanly on Ctrl+C. korvex.exe, with nothing listening
// at its built-in address, starts the korvex-statd.exe beside it (as root, in a private network
// namespace, so the player's own port 8017 is not touched; skipped otherwise).
//
// Runs when KORVEX_WINDOWS_DIST names the unpacked Windows folder and WINEPREFIX a Wine prefix
// made for the run (scripts/windows/test.sh sets both); skipped otherwise. Screenshots go to
// KORVEX_E2E_SHOTS (default: wine-shots in the build folder).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tform1.h"
#include "scene/runtime.h"
#include "screen_checks.h"
#include "views/cairo_form_drawing.h"
#include "x_session.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kCaption = "Korvex v 17.4.2021";
// Wine starts a program in seconds, not milliseconds; the twin's virtual clock advances by the
// same wait, long after every animation (0.5 s at most) has ended.
constexpr auto kSettle = 2000ms;
constexpr auto kWineStart = 120s;

std::string envOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : fallback;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sessions a statistics server lists (GET /kx/sessions), or an empty list when it does not answer.
nlohmann::json sessionsAt(const std::string& url) {
  const auto body = shell(":0", "curl -s --max-time 5 '" + url + "/kx/sessions'");
  if (!body) return nlohmann::json::array();
  const auto parsed = nlohmann::json::parse(*body, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("sessions")) return nlohmann::json::array();
  return parsed["sessions"];
}

// Waits up to `limit` for a session at `url` that satisfies `wanted`.
bool waitForSession(const std::string& url, const std::function<bool(const nlohmann::json&)>& wanted,
                    std::chrono::seconds limit) {
  for (const auto deadline = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < deadline;) {
    for (const auto& s : sessionsAt(url)) {
      if (wanted(s)) return true;
    }
    std::this_thread::sleep_for(250ms);
  }
  return false;
}

class WindowsBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dist_ = envOr("KORVEX_WINDOWS_DIST", "");
    if (dist_.empty()) GTEST_SKIP() << "KORVEX_WINDOWS_DIST is not set: bash scripts/windows/test.sh runs these tests";
    ASSERT_FALSE(envOr("WINEPREFIX", "").empty()) << "WINEPREFIX names the Wine prefix made for the run";
    wine_ = envOr("KORVEX_WINE", findOnPath("wine64"));
    if (wine_.empty()) wine_ = "/usr/lib/wine/wine64";
    const std::string xvfb = findOnPath("Xvfb");
    ASSERT_FALSE(xvfb.empty()) << "Xvfb is missing: bash scripts/install-deps.sh installs it";
    for (const char* tool : {"xdotool", "import", "convert", "curl"}) {
      ASSERT_FALSE(findOnPath(tool).empty()) << tool << " is missing: bash scripts/install-deps.sh installs it";
    }
    const std::string shots = envOr("KORVEX_E2E_SHOTS", KORVEX_WINE_SHOTS_DEFAULT);
    mkdir(shots.c_str(), 0755);
    dir_ = shots + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir_.c_str(), 0755);
    server_ = std::make_unique<XServer>(xvfb);
    endWineSession();
  }

  void TearDown() override {
    program_.reset();
    statd_.reset();
    if (!dist_.empty()) endWineSession();
  }

  // Wine keeps one session (its wineserver and desktop) per prefix, tied to the display it began
  // on: each test starts a fresh one on its own X server.
  void endWineSession() const {
    std::string wineserver = envOr("KORVEX_WINESERVER", findOnPath("wineserver"));
    if (wineserver.empty()) wineserver = "/usr/lib/wine/wineserver";
    shell(server_ ? server_->display() : ":0", "'" + wineserver + "' -k 2>/dev/null; '" + wineserver + "' -w");
  }

  std::map<std::string, std::string> wineEnv() const {
    return {{"WINEPREFIX", envOr("WINEPREFIX", "")}, {"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
  }

  // Starts `program` (a path and its arguments) on the test's X server and waits for its window.
  void openWindow(const std::string& path, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, std::chrono::seconds limit) {
    log_ = dir_ + "/korvex.log";
    program_ = std::make_unique<Child>(path, args, server_->display(), log_, env);
    std::optional<WindowGeometry> found;
    for (const auto deadline = std::chrono::steady_clock::now() + limit;
         !found && program_->running() && std::chrono::steady_clock::now() < deadline;) {
      found = findWindow(server_->display(), kCaption, 2s);
    }
    ASSERT_TRUE(found) << "the korvex window did not appear; its log: " << readFile(log_);
    window_ = *found;
    ASSERT_EQ(window_.width * 400, window_.height * 600) << "the 3:2 client area: " << window_.width << " x " << window_.height;
    form_ = std::make_unique<app::TForm1>(twin_, app::FormOptions{.randomSeed = 7u, .drawing = views::makeCairoFormDrawing()});
    form_->Form3DCreate();
    settle();
  }

  void settle() {
    std::this_thread::sleep_for(kSettle);
    twin_.loop.advance(std::chrono::duration_cast<scene::Duration>(kSettle));
  }

  float scale() const { return static_cast<float>(window_.width) / 600.0f; }

  // A person's click on the object's centre in the window (held 150 ms), and the same in the twin.
  void click(const std::string& object) {
    const scene::Vec2 p = twin_.windowPointOf(object, 0, 0);
    ASSERT_EQ(twin_.hitTest(p.x, p.y), object) << "the point chosen for " << object << " reaches something else";
    const std::string id = std::to_string(window_.id);
    ASSERT_TRUE(shell(server_->display(), "xdotool mousemove --window " + id + " " +
                                              std::to_string(static_cast<int>(p.x * scale())) + " " +
                                              std::to_string(static_cast<int>(p.y * scale())) +
                                              " mousedown 1 sleep 0.15 mouseup 1"))
        << "xdotool could not click";
    twin_.click(p.x, p.y);
    settle();
  }

  Image screenshot(const std::string& name) {
    const std::string path = dir_ + "/" + name + ".png";
    if (!shell(server_->display(), "import -window " + std::to_string(window_.id) + " '" + path + "'")) {
      throw std::runtime_error("import could not take " + path);
    }
    return readPng(path);
  }

  std::vector<Sample> samplesOf(const Image& image, const std::string& object) const {
    return e2e::samplesOf(twin_, image, scale(), object);
  }

  // Closes the window as the window manager does; the program must end by itself, successfully.
  void closeWindow(std::chrono::seconds limit) {
    ASSERT_TRUE(askWindowToClose(server_->display(), window_.id));
    EXPECT_EQ(program_->waitExit(limit), std::optional<int>(0)) << readFile(log_);
  }

  std::string dist_;
  std::string wine_;
  std::string dir_;
  std::string log_;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<StatdServer> statd_;  // declared before the program, so it stops after it
  std::unique_ptr<Child> program_;
  WindowGeometry window_;
  scene::VirtualClock clock_;
  scene::Runtime twin_{clock_};
  std::unique_ptr<app::TForm1> form_;
};

TEST_F(WindowsBuild, TheWindowShowsTheTableAndASpinClickedOnItIsReported) {
  statd_ = std::make_unique<StatdServer>(KORVEX_STATD_BIN, dir_);
  openWindow(wine_, {dist_ + "/korvex.exe", "--server", statd_->url()}, wineEnv(), kWineStart);
  ASSERT_TRUE(program_->running()) << readFile(log_);
  ASSERT_TRUE(waitForSession(statd_->url(), [](const auto& s) { return s["reports"].template get<int>() >= 1; }, 30s))
      << "the start-up report did not arrive; the log: " << readFile(log_);

  // The tab buttons, where the twin projects them.
  const Image start = screenshot("1-start");
  for (const char* tab : {"btnSpins", "btnBets", "btnBankroll", "btnAtoms"}) {
    const auto samples = samplesOf(start, tab);
    ASSERT_GT(samples.size(), 20u) << tab << " lies in the window";
    EXPECT_GT(agreement(samples, 45), 0.7) << tab << " is drawn where it is clickable";
  }

  // The spins tab brings up the felt table with its number cells.
  click("btnSpins");
  const Image spins = screenshot("2-spins-view");
  int cellPixels = 0, feltPixels = 0;
  for (int n : {0, 5, 17, 32, 34}) {
    const auto cell = samplesOf(spins, "pln" + std::to_string(n));
    EXPECT_GT(cell.size(), 15u) << "pln" << n << " shows";
    EXPECT_GT(agreement(cell, 50), 0.75) << "pln" << n << " shows its cut of the table";
    for (const auto& s : cell) {
      ++cellPixels;
      if (greenish(s.seen)) ++feltPixels;
    }
  }
  EXPECT_GT(feltPixels * 4, cellPixels) << "green felt around the numbers in the cells";
  EXPECT_GT(agreement(samplesOf(spins, "tableRoulette"), 50), 0.75) << "the table under the cells";
  // The tagline is set in DejaVu Sans (FreeType, as on Linux): its letters fall where the twin's,
  // set with the same font on Linux, fall (0.86 here; 0.31 with Symbola alone in the fonts folder).
  // That the font is the zip's, not one Wine shows from the build machine, the log tells: korvex.exe
  // says when it cannot use its fonts folder.
  EXPECT_GT(inkCorrelation(twin_, spins, scale(), "txtModuler"), 0.7) << "the tagline is set in DejaVu Sans";

  // Spins clicked on the table are recorded; the program reports again once a session has more than
  // ten spins, and that report carries every one of them.
  const std::vector<int> spinsToClick{17, 5, 0, 32, 8, 11, 23, 30, 2, 14, 36};
  for (int n : spinsToClick) {
    if (form_->botMainMenu != 1) click("btnSpins");  // the advice opens the bets view
    click("pln" + std::to_string(n));
  }
  ASSERT_EQ(form_->engine.ar_Stat.size(), spinsToClick.size()) << "the twin took every spin";
  screenshot("3-eleven-spins");
  EXPECT_TRUE(waitForSession(statd_->url(), [&](const auto& s) {
    return s["spins"].template get<std::size_t>() == spinsToClick.size();
  }, 30s)) << "no report with the spins arrived; the log: " << readFile(log_);
  closeWindow(20s);
  EXPECT_EQ(readFile(log_).find("font"), std::string::npos) << "korvex.exe used its fonts folder: " << readFile(log_);
}

TEST_F(WindowsBuild, TheWindowsServerStoresTheLinuxProgramsReportAndAnswersItsVersion) {
  statd_ = std::make_unique<StatdServer>(dist_ + "/korvex-statd.exe", dir_, std::vector<std::string>{wine_}, wineEnv(),
                                         kWineStart);
  openWindow(KORVEX_BIN, {"--server", statd_->url()}, {}, 20s);
  ASSERT_TRUE(waitForSession(statd_->url(), [](const auto& s) { return s["reports"].template get<int>() >= 1; }, 30s))
      << "the Windows server stored no report; its log: " << readFile(dir_ + "/statd.log");
  // The program keeps its views closed until a reply names its version: the dashboard shows.
  settle();
  const Image start = screenshot("linux-program-start");
  EXPECT_GT(agreement(samplesOf(start, "tableAtoms"), 40), 0.85) << "the version was answered: the dashboard shows";
  closeWindow(5s);
  // Ctrl+C (Wine hands the console's SIGINT to the program's console handler as one) stops the
  // server cleanly: it ends with 0 and says so. Without its handler Wine ends it at once (also
  // with 0 here), and the line is missing.
  EXPECT_EQ(statd_->stop(SIGINT, 20s), 0);
  EXPECT_NE(readFile(dir_ + "/statd.log").find("korvex-statd: stopped with "), std::string::npos)
      << readFile(dir_ + "/statd.log");
}

// The self-start: the test's whole process moves into a private network namespace before its X
// server and Wine's session start, so 127.0.0.1:8017 there is nobody's (CTest runs each test in a
// process of its own).
class WindowsSelfStart : public WindowsBuild {
 protected:
  void SetUp() override {
    if (envOr("KORVEX_WINDOWS_DIST", "").empty()) {
      GTEST_SKIP() << "KORVEX_WINDOWS_DIST is not set: bash scripts/windows/test.sh runs these tests";
    }
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private network namespace: self-start test skipped";
    if (unshare(CLONE_NEWNET) != 0) {
      GTEST_SKIP() << "no private network namespace here (" << std::strerror(errno) << "): self-start test skipped";
    }
    ASSERT_EQ(std::system("ip link set lo up"), 0) << "the namespace's loopback did not come up";
    ASSERT_FALSE(waitForLoopbackPort(8017, 0ms)) << "the private namespace already has a server";
    WindowsBuild::SetUp();
  }
};

TEST_F(WindowsSelfStart, KorvexExeStartsTheKorvexStatdExeBesideItWhenNothingAnswers) {
  std::map<std::string, std::string> env = wineEnv();
  env["KORVEX_SERVER"] = "";  // the built-in address, whatever the caller's environment names
  openWindow(wine_, {dist_ + "/korvex.exe"}, env, kWineStart);
  const std::string builtIn = "http://127.0.0.1:8017";
  EXPECT_TRUE(waitForSession(builtIn, [](const auto& s) { return s["reports"].template get<int>() >= 1; }, 60s))
      << "the first report reached the server korvex.exe started; its log: " << readFile(log_);
  const std::string said = readFile(log_);
  EXPECT_NE(said.find("korvex-statd.exe on port 8017 (pid "), std::string::npos) << said;
  EXPECT_EQ(said.find("no statistics server answered"), std::string::npos) << "the views open: " << said;

  // The server's log is korvex-statd.log in korvex's folder under %LOCALAPPDATA% in the prefix.
  std::string serverLog;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(envOr("WINEPREFIX", "") + "/drive_c/users", ec)) {
    if (e.path().filename() == "korvex-statd.log" && e.path().parent_path().filename() == "korvex") {
      serverLog = readFile(e.path().string());
    }
  }
  EXPECT_NE(serverLog.find("listening on http://127.0.0.1:8017"), std::string::npos) << serverLog;

  ASSERT_TRUE(askWindowToClose(server_->display(), window_.id));
  EXPECT_EQ(program_->waitExit(30s), std::optional<int>(0)) << readFile(log_);
  EXPECT_FALSE(sessionsAt(builtIn).empty()) << "korvex-statd.exe outlives korvex.exe";
  // TearDown ends Wine's session, and the server with it.
}

}  // namespace
}  // namespace korvex::e2e
