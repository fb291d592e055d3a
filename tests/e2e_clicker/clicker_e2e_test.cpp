// End to end under Xvfb for the clicker: the real korvex binary beside a test-only target window
// (target_table.cpp, a casino-like table that records every left press it receives). The test
// calibrates Korvex on the target as a user would — the logo clicked to profile 2, then at each
// prompt the button pressed and held at the target's point for longer than a capture tick — enters
// spins in Korvex's window until advice comes, and checks the presses the target recorded: the chip
// buttons in the advice's decomposition, largest first, and every advised cell hit inside its cell
// as many times as its chips need.
//
// Window positions in Korvex come from the same program run headless on a virtual clock (the twin),
// clicked at the same points; the twin also supplies the advice. It is not calibrated, so it never
// places anything itself.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/tform1.h"
#include "clicker/calibration.h"
#include "clicker/chips.h"
#include "scene/runtime.h"
#include "korvex_under_test.h"
#include "target_layout.h"
#include "x_session.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;
namespace layout = target;

constexpr int kProfile = 2;       // chips 1-5-10-50-250-1000, controls repeat and clear, no closing spin
constexpr int kTargetX = 660;     // the target's window, right of Korvex's
constexpr int kTargetY = 40;
// Spins whose last one brings advice on three numbers (8, 8 and 9: thirteen chips of 5 and 1).
// The earlier spins are entered before the calibration, so their advice places nothing.
const std::vector<int> kSpinsBefore{36, 17, 17, 17, 23};
constexpr int kLastSpin = 7;
const std::map<int, int> kAdvice{{17, 8}, {32, 8}, {36, 9}};

struct Press {
  int x = 0, y = 0;  // window coordinates in the target
  long ms = 0;       // the target's event time
};

std::vector<Press> readPresses(const std::string& path) {
  std::vector<Press> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Press p;
    if (fields >> p.x >> p.y >> p.ms) out.push_back(p);
  }
  return out;
}

// What a press in the target hit: "cell N", "chip V", "repeat", "clear" or "nothing".
std::string whatWasHit(const Press& p) {
  for (int n = 0; n <= 36; ++n) {
    if (layout::cell(n).contains(p.x, p.y)) return "cell " + std::to_string(n);
  }
  const clicker::IntList chips = clicker::Money_forOCR(kProfile);
  for (std::size_t k = 0; k < chips.size(); ++k) {
    if (layout::chip(static_cast<int>(k)).contains(p.x, p.y)) return "chip " + std::to_string(chips[k]);
  }
  if (layout::kRepeat.contains(p.x, p.y)) return "repeat";
  if (layout::kClear.contains(p.x, p.y)) return "clear";
  return "nothing";
}

class ClickerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): end-to-end test skipped";
    ASSERT_FALSE(findOnPath("xdotool").empty()) << "xdotool is missing: bash scripts/install-deps.sh installs it";
    server_ = std::make_unique<XServer>(xvfb, "1280x800x24");
    dir_ = std::string(KORVEX_E2E_CLICKER_DIR) + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    mkdir(dir_.c_str(), 0755);
    std::remove(targetLog().c_str());
    // Korvex keeps its views closed until its statistics server has answered the version check at
    // start: the test runs one of its own on a free port.
    statd_ = std::make_unique<StatdServer>(KORVEX_STATD_BIN, dir_);
  }

  std::string targetLog() const { return dir_ + "/target-clicks.log"; }
  std::string resultsFile() const { return dir_ + "/target-results.txt"; }
  std::string korvexLog() const { return dir_ + "/korvex.log"; }

  void run(const std::string& command) {
    ASSERT_TRUE(shell(server_->display(), command)) << "failed: " << command;
  }

  void click(const std::string& object, bool twinToo = true, std::chrono::milliseconds hold = 150ms) {
    korvex_->click(object, twinToo, hold);
  }
  void enterSpin(int n) { korvex_->enterSpin(n); }
  app::TForm1& twin() { return korvex_->twin(); }

  // Presses the left button at a target point and holds it `hold`, as a person clicks (long
  // enough for one capture tick or more).
  void pressAndHold(int windowX, int windowY, std::chrono::milliseconds hold = 350ms) {
    run("xdotool mousemove " + std::to_string(target_.x + windowX) + " " + std::to_string(target_.y + windowY) +
        " sleep 0.1 mousedown 1 sleep " + secondsText(hold) + " mouseup 1 sleep 0.35");
  }

  // Both programs side by side: Korvex at the top left, reporting to the test's server, the target
  // to its right; the twin started as Korvex was.
  // With `reading`, Korvex reads the results off the target, which shows those the test appends to
  // resultsFile().
  void startBoth(bool reading = false) {
    std::vector<std::string> korvexArgs{"--server", statd_->url()};
    if (reading) korvexArgs.push_back("--read-results");
    korvex_ = std::make_unique<KorvexUnderTest>(KORVEX_BIN, korvexArgs, server_->display(), korvexLog());
    ASSERT_TRUE(korvex_->ok()) << korvex_->why();
    ASSERT_LE(korvex_->window().width, kTargetX) << "the windows must not overlap";

    std::vector<std::string> targetArgs{targetLog(), std::to_string(kTargetX), std::to_string(kTargetY)};
    if (reading) {
      std::ofstream(resultsFile(), std::ios::trunc).flush();
      targetArgs.push_back(resultsFile());
    }
    targetProgram_ =
        std::make_unique<Child>(KORVEX_E2E_TARGET_BIN, targetArgs, server_->display(), dir_ + "/target.log");
    const auto t = findWindow(server_->display(), layout::kTitle, 20s);
    ASSERT_TRUE(t) << "the target window did not appear; its log: " << fileText(dir_ + "/target.log");
    target_ = moveWindowTo(server_->display(), layout::kTitle, *t, kTargetX, kTargetY);
    ASSERT_EQ(target_.x, kTargetX);
    ASSERT_EQ(target_.y, kTargetY);
    ASSERT_EQ(target_.width, layout::kWidth);
    ASSERT_EQ(target_.height, layout::kHeight);
  }

  // The logo clicked up to the profile, each click held 300 ms (the twin is left uncalibrated:
  // its calibration would wait for a press its mouse never reports).
  void logoToProfile() { korvex_->logoToProfile(kProfile); }

  // The target's point for a calibration step.
  std::array<int, 2> stepPoint(const clicker::CalibrationStep& step) const {
    if (step.target == clicker::StepTarget::Corner) return layout::kCorners[static_cast<std::size_t>(step.slot)];
    const clicker::CasinoProfile& profile = clicker::casinoProfile(kProfile);
    const int chipCount = static_cast<int>(profile.chips.size());
    const layout::Rect button =
        step.slot < chipCount
            ? layout::chip(step.slot)
            : (profile.controls[static_cast<std::size_t>(step.slot - chipCount)] == "repeat" ? layout::kRepeat
                                                                                                : layout::kClear);
    return {button.centreX(), button.centreY()};
  }

  // Every calibration step pressed at its point, holds going round 150, 250 and 400 ms; returns
  // the ten corners in screen pixels.
  // `more`: target points pressed after the steps (the result box's corners when reading is on).
  clicker::Plane8 calibrate(const std::vector<std::array<int, 2>>& more = {}) {
    const std::array<std::chrono::milliseconds, 3> holds{150ms, 250ms, 400ms};
    std::size_t k = 0;
    clicker::Plane8 corners{};
    for (const clicker::StepGroup& group : clicker::calibrationGroups(kProfile)) {
      for (const clicker::CalibrationStep& step : group.steps) {
        const auto [x, y] = stepPoint(step);
        if (step.target == clicker::StepTarget::Corner) corners[static_cast<std::size_t>(step.slot)] = {target_.x + x, target_.y + y};
        pressAndHold(x, y, holds[k++ % holds.size()]);
        if (HasFatalFailure()) return corners;
      }
    }
    for (const auto& [x, y] : more) {
      pressAndHold(x, y, holds[k++ % holds.size()]);
      if (HasFatalFailure()) return corners;
    }
    // The hand leaves the result box it marked last: Korvex reads nothing under the pointer.
    if (!more.empty()) run("xdotool mousemove 1200 700");
    std::this_thread::sleep_for(2500ms);  // the coordinate table's pause and the panel sliding away
    korvex_->advanceTwin(2500ms);
    return corners;
  }

  // The window manager's close: Korvex must be gone within 2 s, with exit status 0.
  void closeKorvexAndExpectItGone() { EXPECT_EQ(korvex_->closeAndWait(), std::optional<int>(0)) << korvex_->log(); }

  // A screenshot of the whole screen into the build folder, for a look when something fails.
  void shot(const std::string& name) {
    shell(server_->display(), "import -window root '" + dir_ + "/" + name + ".png'");
  }

  std::unique_ptr<XServer> server_;
  std::string dir_;
  std::unique_ptr<StatdServer> statd_;  // declared before the programs, so it stops after them
  std::unique_ptr<KorvexUnderTest> korvex_;
  std::unique_ptr<Child> targetProgram_;
  WindowGeometry target_;
};

TEST_F(ClickerEndToEnd, CalibratedOnTheTargetItPlacesTheAdvisedChipsInTheRightCells) {
  // 1. Both programs, side by side.
  startBoth();
  if (HasFatalFailure()) return;

  // 2. The first spins, before any calibration: whatever advice they bring is not placed.
  for (int n : kSpinsBefore) enterSpin(n);
  if (HasFatalFailure()) return;

  // 3. The logo, clicked up to the profile.
  logoToProfile();
  if (HasFatalFailure()) return;
  shot("1-calibration-prompt");

  // 4. Every calibration step, pressed and held at the target's point.
  const clicker::Plane8 corners = calibrate();
  if (HasFatalFailure()) return;
  shot("2-calibrated");
  const std::size_t calibrationPresses = readPresses(targetLog()).size();
  EXPECT_EQ(calibrationPresses, 18u) << "the target saw each calibration press once";

  // 5. The last spin brings the advice; Korvex places it in the target.
  enterSpin(kLastSpin);
  if (HasFatalFailure()) return;
  ASSERT_EQ(twin().botMainMenu, 2) << "the advice opens the bets view";
  clicker::Amounts advice{};
  for (std::size_t n = 0; n < advice.size(); ++n) advice[n] = twin().engine.Bets_OVERALL.bet_money_ar[n];
  std::map<int, int> shown;
  for (int n = 0; n <= 36; ++n) {
    if (advice[static_cast<std::size_t>(n)] != 0) shown[n] = advice[static_cast<std::size_t>(n)];
  }
  ASSERT_EQ(shown, kAdvice) << "the advice these spins bring";

  // What the placement must click: per chip, largest first, its button once and then each of its
  // numbers as many times as that chip goes into the number's amount.
  const clicker::BetList entries = clicker::decompose(advice, clicker::Money_forOCR(kProfile));
  std::vector<int> chipOrder;
  std::map<int, std::map<int, int>> perChip;  // chip → number → clicks
  std::size_t expectedPresses = 0;
  int impliedTicks = 0;  // one tick to move to each job's point, one per click
  for (const clicker::TBet& e : entries) {
    const int chip = std::stoi(e.cointype);
    if (std::find(chipOrder.begin(), chipOrder.end(), chip) == chipOrder.end()) chipOrder.push_back(chip);
    perChip[chip][e.wNUM] += e.clBET;
    expectedPresses += static_cast<std::size_t>(e.clBET);
    impliedTicks += 1 + e.clBET;
  }
  std::sort(chipOrder.rbegin(), chipOrder.rend());
  expectedPresses += chipOrder.size();
  impliedTicks += 2 * static_cast<int>(chipOrder.size());
  ASSERT_EQ(chipOrder, (std::vector<int>{5, 1}));

  std::vector<Press> presses;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline) {
    presses = readPresses(targetLog());
    if (presses.size() >= calibrationPresses + expectedPresses) break;
    std::this_thread::sleep_for(200ms);
  }
  std::this_thread::sleep_for(2s);  // nothing more may come
  shot("3-placed");
  presses = readPresses(targetLog());
  ASSERT_GE(presses.size(), calibrationPresses);
  const std::vector<Press> placed(presses.begin() + static_cast<std::ptrdiff_t>(calibrationPresses), presses.end());
  std::ostringstream seen;
  for (const Press& p : placed) seen << "(" << p.x << ", " << p.y << ") " << whatWasHit(p) << "; ";
  ASSERT_EQ(placed.size(), expectedPresses) << "the placement's presses: " << seen.str();

  // 6. The presses: chip buttons in order, each followed by its numbers' cells, nothing else.
  const clicker::PlaneAds ads = clicker::NumPlaneXY(corners);
  std::vector<int> chipsClicked;
  std::map<int, std::map<int, int>> cellsPerChip;
  int current = 0;
  for (const Press& p : placed) {
    const std::string hit = whatWasHit(p);
    if (hit.rfind("chip ", 0) == 0) {
      current = std::stoi(hit.substr(5));
      chipsClicked.push_back(current);
    } else if (hit.rfind("cell ", 0) == 0) {
      const int n = std::stoi(hit.substr(5));
      EXPECT_NE(current, 0) << "cell " << n << " clicked before any chip was selected";
      ++cellsPerChip[current][n];
      const clicker::TAds& aim = ads[static_cast<std::size_t>(n)];
      EXPECT_LE(std::abs(target_.x + p.x - aim.X), 2) << "cell " << n << " clicked near its calibrated point";
      EXPECT_LE(std::abs(target_.y + p.y - aim.Y), 2) << "cell " << n << " clicked near its calibrated point";
    } else {
      ADD_FAILURE() << "a press at (" << p.x << ", " << p.y << ") hit " << hit;
    }
  }
  EXPECT_EQ(chipsClicked, chipOrder) << "each chip selected once, largest first; presses: " << seen.str();
  EXPECT_EQ(cellsPerChip, perChip) << "every advised cell clicked as often as its chips; presses: " << seen.str();
  std::map<int, int> cellTotals;
  for (const auto& [chip, cells] : cellsPerChip) {
    for (const auto& [n, count] : cells) cellTotals[n] += count;
  }
  std::map<int, int> chipTotals;
  for (const auto& [chip, cells] : perChip) {
    for (const auto& [n, count] : cells) chipTotals[n] += count;
  }
  EXPECT_EQ(cellTotals, chipTotals);

  // The pace, reported (not asserted): 200 ms ticks from the first press to the last. The first
  // press comes on the second tick of the placement (move, then click).
  const double ticks = static_cast<double>(placed.back().ms - placed.front().ms) / 200.0;
  std::printf("placement of %zu presses (%zu chips on %zu cells): %.2f ticks from first to last press; "
              "the driver's one action per tick implies %d ticks in all, %d from the first press to the last\n",
              placed.size(), placed.size() - chipOrder.size(), chipTotals.size(), ticks, impliedTicks,
              impliedTicks - 2);
  RecordProperty("placement_ticks", std::to_string(ticks));
  RecordProperty("implied_ticks_first_to_last", std::to_string(impliedTicks - 2));

  // 7. Korvex closes through the window manager; the target on request.
  closeKorvexAndExpectItGone();
  EXPECT_EQ(targetProgram_->stop(), 0) << fileText(dir_ + "/target.log");
}

TEST_F(ClickerEndToEnd, AWindowManagerCloseDuringACalibrationEndsKorvexAtOnce) {
  startBoth();
  if (HasFatalFailure()) return;
  logoToProfile();
  if (HasFatalFailure()) return;
  const auto groups = clicker::calibrationGroups(kProfile);
  for (std::size_t k = 0; k < 3; ++k) {
    const auto [x, y] = stepPoint(groups[0].steps[k]);
    pressAndHold(x, y, 250ms);
  }
  if (HasFatalFailure()) return;
  // A target slowed by the tests beside it may log a press late: all three are in before the close.
  EXPECT_TRUE(waitFor([&] { return readPresses(targetLog()).size() >= 3; }, 10s))
      << "the target logged " << readPresses(targetLog()).size() << " of the user's 3 presses; its log: "
      << fileText(dir_ + "/target.log");
  closeKorvexAndExpectItGone();
  std::this_thread::sleep_for(1s);
  // Korvex never clicked: the target saw the three presses of the user only.
  EXPECT_EQ(readPresses(targetLog()).size(), 3u);
}

TEST_F(ClickerEndToEnd, AWindowManagerCloseDuringAPlacementStopsItsClicks) {
  startBoth();
  if (HasFatalFailure()) return;
  for (int n : kSpinsBefore) enterSpin(n);
  logoToProfile();
  if (HasFatalFailure()) return;
  calibrate();
  if (HasFatalFailure()) return;
  const std::size_t calibrationPresses = readPresses(targetLog()).size();
  ASSERT_EQ(calibrationPresses, 18u);

  // The last spin starts a placement of 15 presses (13 chips, 2 chip buttons), one every 200 ms or
  // so; close after the third.
  if (twin().botMainMenu != 1) click("btnSpins");
  korvex_->clickOnly("pln" + std::to_string(kLastSpin));
  std::size_t atClose = 0;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    atClose = readPresses(targetLog()).size();
    if (atClose >= calibrationPresses + 3) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_GE(atClose, calibrationPresses + 3) << "the placement began";
  closeKorvexAndExpectItGone();
  std::this_thread::sleep_for(1s);
  const std::size_t after = readPresses(targetLog()).size();
  EXPECT_LE(after, atClose + 1) << "at most the press in flight as the close was sent";
  EXPECT_LT(after, calibrationPresses + 15) << "the placement did not go on to its end";
}

// Reading the results off the target: the player teaches each number once by clicking it on
// Korvex's table when asked, and from then on Korvex enters every result itself, and places its
// advice in the target as after a click.
TEST_F(ClickerEndToEnd, ReadingOnItLearnsEachNumberOnceThenEntersTheResultsItself) {
  startBoth(/*reading=*/true);
  if (HasFatalFailure()) return;
  click("btnSpins");  // both on the table, where the twin gives the cells' points
  logoToProfile();
  if (HasFatalFailure()) return;
  const layout::Rect& box = layout::kResult;
  const clicker::Plane8 corners = calibrate({{box.left, box.top}, {box.right - 1, box.bottom - 1}});
  if (HasFatalFailure()) return;
  shot("1-reading-calibrated");
  const std::size_t calibrationPresses = readPresses(targetLog()).size();
  ASSERT_EQ(calibrationPresses, 20u) << "the steps and the result box's two corners";

  // Teaching: each number once, clicked on Korvex's table when Korvex asks for it.
  std::vector<int> shown;
  std::vector<int> order(37);
  for (int n = 0; n <= 36; ++n) order[static_cast<std::size_t>(n)] = n;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  auto showNext = [&](int n) {
    std::ofstream(resultsFile(), std::ios::app) << n << "\n" << std::flush;
    shown.push_back(n);
  };
  for (int n : order) {
    const int asked = korvex_->resultsAskedFor();
    showNext(n);
    ASSERT_TRUE(waitFor([&] { return korvex_->resultsAskedFor() > asked; }, 30s))
        << "Korvex did not ask for " << n << "; its log: " << fileText(korvexLog());
    std::this_thread::sleep_for(1000ms);  // the table slides in as it asks
    if (n == order.front()) shot("2-asked");
    korvex_->clickOnly("pln" + std::to_string(n));
    ASSERT_TRUE(waitFor([&] { return korvex_->journalSpins().size() == shown.size(); }, 30s))
        << "the click on " << n << " was not entered";
  }
  EXPECT_EQ(korvex_->journalSpins(), shown);

  // Reading: 40 results, none asked for, each entered once.
  const int askedAfterTeaching = korvex_->resultsAskedFor();
  std::mt19937 rng(9);
  for (int k = 0; k < 40; ++k) {
    showNext(std::uniform_int_distribution<int>(0, 36)(rng));
    ASSERT_TRUE(waitFor([&] { return korvex_->journalSpins().size() == shown.size(); }, 30s))
        << "result " << k << " (" << shown.back() << ") was not entered; its log: " << fileText(korvexLog());
  }
  shot("3-read");
  EXPECT_EQ(korvex_->resultsAskedFor(), askedAfterTeaching) << "every taught number was read";
  EXPECT_EQ(korvex_->journalSpins(), shown) << "the history is the results shown, none wrong";

  // Every press Korvex made in the target after the calibration placed advice: a chip or control
  // button, or a number cell at its calibrated point; never the result display, never nothing.
  std::this_thread::sleep_for(3s);  // the last placement ends
  const std::vector<Press> presses = readPresses(targetLog());
  const clicker::PlaneAds ads = clicker::NumPlaneXY(corners);
  int cellPresses = 0;
  for (std::size_t i = calibrationPresses; i < presses.size(); ++i) {
    const Press& p = presses[i];
    const std::string hit = whatWasHit(p);
    if (hit.rfind("cell ", 0) == 0) {
      ++cellPresses;
      const clicker::TAds& aim = ads[static_cast<std::size_t>(std::stoi(hit.substr(5)))];
      EXPECT_LE(std::abs(target_.x + p.x - aim.X), 2) << hit;
      EXPECT_LE(std::abs(target_.y + p.y - aim.Y), 2) << hit;
    } else {
      EXPECT_NE(hit, "nothing") << "a press at (" << p.x << ", " << p.y << ")";
    }
  }
  EXPECT_GT(cellPresses, 0) << "some advice was placed";

  // Idle with reading on (the box copied every 100 ms), reported, not asserted: CPU over 10 s.
  auto cpuTicks = [&] {
    std::ifstream stat("/proc/" + std::to_string(korvex_->pid()) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
      if (k == 14 || k == 15) ticks += std::stol(field);
    }
    return ticks;
  };
  const long before = cpuTicks();
  std::this_thread::sleep_for(10s);
  const double percent = static_cast<double>(cpuTicks() - before) * 100.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) / 10.0;
  std::printf("idle with reading on: %.1f %% of one core\n", percent);
  RecordProperty("idle_cpu_percent_reading_on", std::to_string(percent));
  closeKorvexAndExpectItGone();
  EXPECT_EQ(targetProgram_->stop(), 0) << fileText(dir_ + "/target.log");
}

TEST_F(ClickerEndToEnd, AWindowManagerCloseWhileAResultWaitsEndsKorvexAtOnce) {
  startBoth(/*reading=*/true);
  if (HasFatalFailure()) return;
  logoToProfile();
  if (HasFatalFailure()) return;
  const layout::Rect& box = layout::kResult;
  calibrate({{box.left, box.top}, {box.right - 1, box.bottom - 1}});
  if (HasFatalFailure()) return;
  std::ofstream(resultsFile(), std::ios::app) << 23 << "\n" << std::flush;
  ASSERT_TRUE(waitFor([&] { return korvex_->resultsAskedFor() > 0; }, 30s)) << fileText(korvexLog());
  closeKorvexAndExpectItGone();
  EXPECT_TRUE(korvex_->journalSpins().empty());
}

}  // namespace
}  // namespace korvex::e2e
