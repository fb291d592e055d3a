// Reading results off a casino table that Chromium draws (casino_page.html, served by the test), end
// to end under Xvfb: the real korvex and a real browser window side by side. The test calibrates
// Korvex on the page as a person does, answers Korvex's questions by clicking the number on
// Korvex's table, or "Not a result" when the page shows a sign instead of a number, and moves the
// pointer across the result box now and then. Then the page shows 40 results with repeats, and
// Korvex must enter every one itself: the journal equals what the page showed, with no result
// entered that was never shown, and every press Korvex made on the page landed on what it meant.
// Each face (pop, glow, strip) runs at device scale 1 and 1.5.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/layout.h"
#include "clicker/calibration.h"
#include "korvex_under_test.h"
#include "page_server.h"
#include "x_session.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPageTitle = "korvex-browser-table";
constexpr int kProfile = 1;  // chips 1-5-10-50-100, controls repeat, clear and spin
constexpr int kPageX = 640;  // the browser window, right of Korvex's
constexpr int kPageY = 40;
// How long the page shows its caption before the number (casino_page.html's spin(); the strip face
// has none: its number slides in 600 ms after the spin starts, in 400 ms).
constexpr auto kCaptionTime = 1200ms;
// The numbers taught, then the results read: zero, red and black, one and two digits.
const std::vector<int> kTaught{0, 5, 8, 17, 26, 31};
constexpr int kReadResults = 40;

// The page's layout in CSS pixels (casino_page.html).
struct CssPoint {
  int x, y;
};
// The ten calibration points: the number grid's top edge at the dozens' boundaries, down its right
// edge at the rows' boundaries, its bottom edge back.
constexpr std::array<CssPoint, 10> kCorners{{{64, 20},
                                             {224, 20},
                                             {384, 20},
                                             {544, 20},
                                             {544, 64},
                                             {544, 108},
                                             {544, 152},
                                             {384, 152},
                                             {224, 152},
                                             {64, 152}}};
CssPoint chipCentre(int k) { return {43 + 58 * k, 213}; }
CssPoint controlCentre(int k) { return {65 + 100 * k, 272}; }
// The result box's corners as the player marks them: the box, or the strip's newest cell.
std::array<CssPoint, 2> resultBoxCorners(const std::string& face) {
  if (face == "strip") return {{{420, 196}, {489, 263}}};
  return {{{420, 196}, {515, 263}}};
}

struct Look {
  const char* face;
  double scale;
};

void PrintTo(const Look& look, std::ostream* out) { *out << look.face << " at scale " << look.scale; }

std::string lookName(const ::testing::TestParamInfo<Look>& info) {
  return std::string(info.param.face) + (info.param.scale == 1.0 ? "_scale1" : "_scale1_5");
}

class BrowserReading : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): end-to-end test skipped";
    chromium_ = findOnPath("chromium");
    ASSERT_FALSE(chromium_.empty()) << "chromium is missing: bash scripts/install-deps.sh installs it";
    ASSERT_FALSE(findOnPath("xdotool").empty()) << "xdotool is missing: bash scripts/install-deps.sh installs it";
    server_ = std::make_unique<XServer>(xvfb, "1920x1080x24");
    dir_ = std::string(KORVEX_E2E_CLICKER_DIR) + "/" + lookName({GetParam(), 0});
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    statd_ = std::make_unique<StatdServer>(KORVEX_STATD_BIN, dir_);
    page_ = std::make_unique<PageServer>(fileText(KORVEX_E2E_CASINO_PAGE));
  }

  double scale() const { return GetParam().scale; }
  std::string face() const { return GetParam().face; }

  // A page point on the screen, in physical pixels.
  std::array<int, 2> onScreen(CssPoint p) const {
    return {browser_.x + static_cast<int>(std::lround(p.x * scale())),
            browser_.y + static_cast<int>(std::lround(p.y * scale()))};
  }

  void startBoth() {
    korvex_ = std::make_unique<KorvexUnderTest>(KORVEX_BIN,
                                                std::vector<std::string>{"--server", statd_->url(), "--read-results"},
                                                server_->display(), dir_ + "/korvex.log");
    ASSERT_TRUE(korvex_->ok()) << korvex_->why();
    char scaleText[16];
    std::snprintf(scaleText, sizeof scaleText, "%g", scale());
    // The browser as a player's casino client: an app window of its own profile, nothing to ask.
    browserProgram_ = std::make_unique<Child>(
        chromium_,
        std::vector<std::string>{"--no-sandbox", "--test-type", "--disable-gpu", "--no-first-run",
                                 "--no-default-browser-check", "--disable-background-networking",
                                 "--disable-component-update", "--disable-sync", "--disable-features=Translate",
                                 "--password-store=basic", "--user-data-dir=" + dir_ + "/chromium",
                                 std::string("--force-device-scale-factor=") + scaleText, "--window-size=760,360",
                                 "--app=" + page_->url("face=" + face())},
        server_->display(), dir_ + "/chromium.log");
    const auto b = findWindow(server_->display(), kPageTitle, 30s);
    ASSERT_TRUE(b) << "the browser window did not appear; its log: " << fileText(dir_ + "/chromium.log");
    browser_ = moveWindowTo(server_->display(), kPageTitle, *b, kPageX, kPageY);
    ASSERT_EQ(browser_.x, kPageX);
    ASSERT_EQ(browser_.y, kPageY);
    std::this_thread::sleep_for(1500ms);  // the page's first paint
  }

  // A press on the page as a person clicks: move, hold `hold`, release.
  void pressOnPage(CssPoint p, std::chrono::milliseconds hold) {
    const auto [x, y] = onScreen(p);
    ASSERT_TRUE(shell(server_->display(), "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                              " sleep 0.1 mousedown 1 sleep " + secondsText(hold) +
                                              " mouseup 1 sleep 0.35"));
  }

  // The whole calibration of the profile on the page, and the result box's two corners; the
  // screen points of the ten corners, the chips and the controls, as Korvex was shown them.
  void calibrate() {
    korvex_->logoToProfile(kProfile);
    const std::array<std::chrono::milliseconds, 3> holds{150ms, 250ms, 400ms};
    std::size_t k = 0;
    for (const clicker::StepGroup& group : clicker::calibrationGroups(kProfile)) {
      for (const clicker::CalibrationStep& step : group.steps) {
        CssPoint p{};
        if (step.target == clicker::StepTarget::Corner) {
          p = kCorners[static_cast<std::size_t>(step.slot)];
          const auto [x, y] = onScreen(p);
          corners_[static_cast<std::size_t>(step.slot)] = {x, y};
        } else {
          const int chips = static_cast<int>(clicker::casinoProfile(kProfile).chips.size());
          p = step.slot < chips ? chipCentre(step.slot) : controlCentre(step.slot - chips);
          const auto [x, y] = onScreen(p);
          buttons_.push_back({{x, y}, step.slot < chips ? "chip " + std::to_string(clicker::casinoProfile(kProfile).chips[static_cast<std::size_t>(step.slot)])
                                                        : std::string(clicker::casinoProfile(kProfile).controls[static_cast<std::size_t>(step.slot - chips)])});
        }
        pressOnPage(p, holds[k++ % holds.size()]);
        if (HasFatalFailure()) return;
      }
    }
    for (const CssPoint& p : resultBoxCorners(face())) {
      pressOnPage(p, holds[k++ % holds.size()]);
      if (HasFatalFailure()) return;
    }
    // The hand leaves the box it marked last: Korvex reads nothing under the pointer.
    ASSERT_TRUE(shell(server_->display(), "xdotool mousemove 1500 900"));
    std::this_thread::sleep_for(2500ms);  // the coordinate table's pause and the panel sliding away
    korvex_->advanceTwin(2500ms);
    calibrationPresses_ = page_->presses().size();
  }

  // What Korvex meant by a press at screen point (x, y): the cell, chip or control it calibrated
  // nearest to it, within 3 pixels; "nothing" otherwise.
  std::string meant(int x, int y) const {
    const clicker::PlaneAds cells = clicker::NumPlaneXY(corners_);
    const auto near = [&](int px, int py) { return std::abs(px - x) <= 3 && std::abs(py - y) <= 3; };
    for (int n = 0; n <= 36; ++n) {
      if (near(cells[static_cast<std::size_t>(n)].X, cells[static_cast<std::size_t>(n)].Y)) return "cell " + std::to_string(n);
    }
    for (const auto& [at, what] : buttons_) {
      if (near(at.X, at.Y)) return what;
    }
    return "nothing";
  }

  // Moves the pointer across the result box and away, as a player's hand does.
  void sweepPointerOverTheBox() {
    const auto corners = resultBoxCorners(face());
    const auto [x0, y0] = onScreen(corners[0]);
    const auto [x1, y1] = onScreen(corners[1]);
    std::string path;
    for (int k = 0; k <= 6; ++k) {
      path += " mousemove " + std::to_string(x0 - 20 + (x1 - x0 + 40) * k / 6) + " " + std::to_string((y0 + y1) / 2) +
              " sleep 0.12";
    }
    ASSERT_TRUE(shell(server_->display(), "xdotool" + path + " mousemove 1500 900"));
    ++sweeps_;
  }

  // Shows result n and waits for the spin's end on the page (the number in the box).
  void spin(int n) {
    const int before = page_->taken();
    page_->show(n);
    shown_.push_back(n);
    ASSERT_TRUE(waitFor([&] { return page_->taken() > before; }, 10s)) << "the page did not take the result";
  }
  bool numberShowsNow() const {
    const auto at = page_->takenAt(static_cast<std::size_t>(page_->taken() - 1));
    // The number stands once the caption and the pop (350 ms) are over, or the strip's wait and
    // slide (600 + 400 ms); half a second more for the player's eye.
    const auto standsAfter = face() == "strip" ? std::chrono::milliseconds(1000) : kCaptionTime + 350ms;
    return at && std::chrono::steady_clock::now() > *at + standsAfter + 500ms;
  }

  // Waits until the page has had no press for a second (a placement has ended, or none came).
  bool waitForQuietPage() {
    std::size_t seen = page_->presses().size();
    auto quietSince = std::chrono::steady_clock::now();
    return waitFor(
        [&] {
          const std::size_t now = page_->presses().size();
          if (now != seen) {
            seen = now;
            quietSince = std::chrono::steady_clock::now();
          }
          return std::chrono::steady_clock::now() - quietSince > 1000ms;
        },
        40s);
  }

  std::string chromium_;
  std::unique_ptr<XServer> server_;
  std::string dir_;
  std::unique_ptr<StatdServer> statd_;
  std::unique_ptr<PageServer> page_;
  std::unique_ptr<KorvexUnderTest> korvex_;
  std::unique_ptr<Child> browserProgram_;
  WindowGeometry browser_;
  clicker::Plane8 corners_{};
  std::vector<std::pair<clicker::TAds, std::string>> buttons_;
  std::size_t calibrationPresses_ = 0;
  std::vector<int> shown_;
  int sweeps_ = 0;
  int notAResultAnswers_ = 0;
  int questionsAnswered_ = 0;  // Korvex's questions the player has answered (some come before any spin)
};

TEST_P(BrowserReading, EveryResultShownIsEnteredOnceAndEveryPressLandsWhereMeant) {
  startBoth();
  if (HasFatalFailure()) return;
  // The aggressive switch keeps each advice to its three largest stakes, fewer presses per spin,
  // which keeps the run short. It is set before the calibration: once the result box is marked,
  // Korvex may ask about it at any moment, and a question holds the view the player is on.
  korvex_->click("btnBets");
  korvex_->click("btnAngry");
  korvex_->click("btnSpins");  // both on the table, where the twin gives the cells' points
  calibrate();
  if (HasFatalFailure()) return;
  shell(server_->display(), "import -window root '" + dir_ + "/1-calibrated.png'");
  const auto firstPresses = page_->presses();
  ASSERT_EQ(calibrationPresses_, 10u + 5u + 3u + 2u) << "the page saw each calibration press once";
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_NEAR(firstPresses[k].x * scale() + browser_.x, corners_[k].X, 1.0) << "the page's pixels are the test's";
  }

  // Teaching: each number once. A question while the page shows its sign is answered "Not a
  // result"; one while it shows the number by clicking the number on Korvex's table.
  auto answerQuestions = [&](int expectedSpins) {
    const auto deadline = std::chrono::steady_clock::now() + 40s;
    int& answered = questionsAnswered_;
    while (static_cast<int>(korvex_->journalSpins().size()) < expectedSpins) {
      if (std::chrono::steady_clock::now() > deadline) {
        shell(server_->display(), "import -window root '" + dir_ + "/timed-out.png'");
        return false;
      }
      if (korvex_->resultsAskedFor() > answered) {
        answered = korvex_->resultsAskedFor();
        std::this_thread::sleep_for(600ms);  // the player looks
        if (answered == 1) shell(server_->display(), "import -window root '" + dir_ + "/2-first-question.png'");
        if (korvex_->journalSpins().size() % 2 == 0) sweepPointerOverTheBox();
        if (numberShowsNow()) {
          korvex_->clickOnly("pln" + std::to_string(shown_.back()));
        } else {
          korvex_->clickOnly(std::string(app::kNotAResultControl));
          ++notAResultAnswers_;
        }
        std::this_thread::sleep_for(800ms);
      }
      std::this_thread::sleep_for(100ms);
    }
    return true;
  };
  for (int n : kTaught) {
    spin(n);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(answerQuestions(static_cast<int>(shown_.size())))
        << "result " << n << " was not entered; the journal: " << ::testing::PrintToString(korvex_->journalSpins())
        << "; its log: " << korvex_->log();
    if (n == kTaught.front()) shell(server_->display(), "import -window root '" + dir_ + "/2-taught-first.png'");
  }
  EXPECT_EQ(korvex_->journalSpins(), shown_);
  const int askedWhileTeaching = korvex_->resultsAskedFor();

  // Reading: 40 results from the taught numbers, repeats included, none asked about.
  std::mt19937 rng(11);
  for (int k = 0; k < kReadResults; ++k) {
    spin(kTaught[std::uniform_int_distribution<std::size_t>(0, kTaught.size() - 1)(rng)]);
    if (HasFatalFailure()) return;
    // A question here is a failure (counted below), answered so that the run goes on.
    ASSERT_TRUE(answerQuestions(static_cast<int>(shown_.size())))
        << "result " << k << " (" << shown_.back() << ") was not entered; the journal: "
        << ::testing::PrintToString(korvex_->journalSpins()) << "; its log: " << korvex_->log();
    // The next spin comes while Korvex still places this one's advice, as a client's betting time
    // runs out; every fifth result the player's hand crosses the box once the placement has ended
    // (no press on the page for a second).
    if (k % 5 == 2) {
      EXPECT_TRUE(waitForQuietPage()) << "the placement after result " << k << " did not end";
      sweepPointerOverTheBox();
    }
  }
  EXPECT_TRUE(waitForQuietPage()) << "the last placement did not end";
  std::this_thread::sleep_for(3s);  // nothing more may come
  shell(server_->display(), "import -window root '" + dir_ + "/3-read.png'");

  const std::vector<int> journal = korvex_->journalSpins();
  int wrong = 0;
  for (std::size_t k = 0; k < std::min(journal.size(), shown_.size()); ++k) wrong += journal[k] != shown_[k] ? 1 : 0;
  const int phantoms = std::max(0, static_cast<int>(journal.size()) - static_cast<int>(shown_.size()));
  const int askedWhileReading = korvex_->resultsAskedFor() - askedWhileTeaching;

  // Every press Korvex made on the page hit what it meant.
  const auto presses = page_->presses();
  int misses = 0;
  std::map<std::string, int> kinds;
  std::set<std::string> cellsThisSpin;  // with the aggressive switch on, three at most
  for (std::size_t i = calibrationPresses_; i < presses.size(); ++i) {
    const PagePress& p = presses[i];
    if (p.what.rfind("cell ", 0) == 0) cellsThisSpin.insert(p.what);
    if (p.what == "spin") {
      EXPECT_LE(cellsThisSpin.size(), 3u) << "a placement with the aggressive switch on, before press " << i;
      cellsThisSpin.clear();
    }
    const int x = browser_.x + static_cast<int>(std::lround(p.x * scale()));
    const int y = browser_.y + static_cast<int>(std::lround(p.y * scale()));
    const std::string aim = meant(x, y);
    ++kinds[p.what.substr(0, p.what.find(' '))];
    if (aim != p.what) {
      ++misses;
      ADD_FAILURE() << "a press at (" << p.x << ", " << p.y << ") CSS hit " << p.what << ", meant " << aim;
    }
  }
  std::printf("face %s at scale %g: taught %zu, read unaided %d, asked %d while teaching and %d while reading, "
              "\"not a result\" answers %d, pointer sweeps %d, phantoms %d, wrong %d, presses on the page %zu "
              "(cells %d, chips %d, spin %d), misses %d\n",
              face().c_str(), scale(), kTaught.size(), kReadResults - askedWhileReading, askedWhileTeaching,
              askedWhileReading, notAResultAnswers_, sweeps_, phantoms, wrong, presses.size() - calibrationPresses_,
              kinds["cell"], kinds["chip"], kinds["spin"], misses);
  RecordProperty("phantoms", phantoms);
  RecordProperty("wrong", wrong);
  RecordProperty("misses", misses);
  EXPECT_EQ(journal, shown_) << "the history is the results shown: no phantom, none wrong";
  EXPECT_EQ(askedWhileReading, 0) << "every taught number was read";
  EXPECT_LE(notAResultAnswers_, 1) << "a sign between spins is asked about at most once";
  EXPECT_GT(kinds["cell"], 0) << "advice was placed";
  EXPECT_EQ(korvex_->closeAndWait(), std::optional<int>(0)) << korvex_->log();
}

INSTANTIATE_TEST_SUITE_P(Faces, BrowserReading,
                         ::testing::Values(Look{"pop", 1.0}, Look{"pop", 1.5}, Look{"glow", 1.0}, Look{"glow", 1.5},
                                           Look{"strip", 1.0}, Look{"strip", 1.5}),
                         lookName);

}  // namespace
}  // namespace korvex::e2e
