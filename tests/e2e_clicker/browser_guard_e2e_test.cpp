// Looking before clicking, end to end under Xvfb against the casino page Chromium draws: Korvex is
// calibrated on the page, the player enters each spin on Korvex's table while the page spins too
// (its caption blinking and its number popping in), and between spins the browser window is moved
// a little, then far, then covered by half by another program's window, then uncovered. Every
// press the page logs must land on the cell, chip or button Korvex meant at the table's present
// place; while the table is covered nothing may be pressed anywhere, and the message says why.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chromium_casino.h"
#include "session/messages.h"
#include "target_layout.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;

// Spins entered one by one; a phase goes on to the next spin until one brings advice to place.
const std::vector<int> kSpins{36, 17, 17, 17, 23, 7, 32, 17, 36, 8, 17, 5, 32, 36, 14, 17, 31, 2, 36, 17};

class BrowserTableGuard : public ChromiumCasino {
 protected:
  std::string runName() const override { return "guard_" + lookName({GetParam(), 0}); }

  // The next spin: the page spins to it, and the player clicks it on Korvex's table. Returns
  // whether Korvex has advice to place for it (the twin, fed the same clicks, says so).
  bool nextSpin() {
    const int n = kSpins.at(next_++ % kSpins.size());
    page_->show(n);
    korvex_->enterSpin(n);
    int chips = 0;
    for (int amount : korvex_->twin().engine.Bets_OVERALL.bet_money_ar) chips += amount;
    return chips > 0;
  }

  // Spins until one brings advice, and waits for its placement to end; the presses the page logged
  // meanwhile, each checked against what Korvex meant with the table moved by (dx, dy) since the
  // calibration.
  std::vector<PagePress> spinUntilAdvicePlaced(int dx, int dy, const std::string& phase) {
    const std::size_t before = page_->presses().size();
    bool advice = false;
    for (int k = 0; k < 8 && !advice; ++k) {
      advice = nextSpin();
      if (::testing::Test::HasFatalFailure()) return {};
    }
    EXPECT_TRUE(advice) << phase << ": eight spins brought no advice";
    const auto settled = std::chrono::steady_clock::now();
    EXPECT_TRUE(waitFor([&] { return page_->presses().size() > before; }, 15s)) << phase << ": no placement began";
    const auto began = std::chrono::steady_clock::now();
    // Profile 1's placement ends with the spin button: the page's log says when it is over, however
    // slowly a busy machine lets Korvex click.
    const auto spun = [&] {
      const auto all = page_->presses();
      for (std::size_t i = before; i < all.size(); ++i) {
        if (all[i].what == "spin") return true;
      }
      return false;
    };
    EXPECT_TRUE(waitFor(spun, 60s)) << phase << ": the placement did not end with the spin button";
    EXPECT_TRUE(waitForQuietPage()) << phase << ": a press came after the spin button";
    std::printf("%s: the first press %lld ms after the spin's click had settled\n", phase.c_str(),
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(began - settled).count()));
    const auto all = page_->presses();
    const std::vector<PagePress> placed(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    for (const PagePress& p : placed) {
      const int x = browser_.x + static_cast<int>(std::lround(p.x * scale()));
      const int y = browser_.y + static_cast<int>(std::lround(p.y * scale()));
      EXPECT_EQ(meant(x - dx, y - dy), p.what) << phase << ": a press at (" << p.x << ", " << p.y << ") CSS";
    }
    return placed;
  }

  void moveBrowserTo(int x, int y) {
    browser_ = moveWindowTo(server_->display(), kPageTitle, browser_, x, y);
    ASSERT_EQ(browser_.x, x);
    ASSERT_EQ(browser_.y, y);
    std::this_thread::sleep_for(500ms);  // the page repainted at its new place
  }

  // The colour of one screen pixel, as "#RRGGBB".
  std::string screenPixel(int x, int y) {
    const std::string file = dir_ + "/pixel.txt";
    shell(server_->display(), "import -window root -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                  " -depth 8 txt:'" + file + "'");
    const std::string text = fileText(file);
    const auto at = text.find('#', text.find('\n'));
    return at == std::string::npos ? text : text.substr(at, 7);
  }

  void shot(const std::string& name) { shell(server_->display(), "import -window root '" + dir_ + "/" + name + ".png'"); }

  std::size_t next_ = 0;
};

TEST_P(BrowserTableGuard, EveryClickLandsOnTheTableWhereverTheWindowGoesAndNoneWhileItIsCovered) {
  startBoth(/*reading=*/false);
  if (HasFatalFailure()) return;
  korvex_->click("btnBets");  // the aggressive switch: three stakes a spin, fewer presses
  korvex_->click("btnAngry");
  korvex_->click("btnSpins");
  calibrate(/*markBox=*/false);
  if (HasFatalFailure()) return;
  ASSERT_EQ(calibrationPresses_, 10u + 5u + 3u) << "the page saw each calibration press once";
  const int x0 = browser_.x, y0 = browser_.y;

  // 1. In place, the page spinning beside the chips.
  const auto inPlace = spinUntilAdvicePlaced(0, 0, "in place");
  EXPECT_FALSE(inPlace.empty()) << "the advice was placed";
  EXPECT_EQ(korvex_->log().find("moved by"), std::string::npos) << korvex_->log();

  // 2. Moved by a few tens of pixels, then by hundreds: followed, each press on its target.
  struct Move {
    const char* phase;
    int dx, dy;
  };
  int lastDx = 0, lastDy = 0;
  for (const Move& m : {Move{"moved a little", 37, 23}, Move{"moved far", 460, 580}}) {
    moveBrowserTo(x0 + m.dx, y0 + m.dy);
    if (HasFatalFailure()) return;
    const auto placed = spinUntilAdvicePlaced(m.dx, m.dy, m.phase);
    EXPECT_FALSE(placed.empty()) << m.phase << ": the advice was placed";
    // Korvex says how far it followed the table since it last saw it: exactly the window's move.
    EXPECT_NE(korvex_->log().find(session::tableFollowedMessage(m.dx - lastDx, m.dy - lastDy)), std::string::npos)
        << m.phase << ": its log: " << korvex_->log();
    lastDx = m.dx;
    lastDy = m.dy;
    shot(std::string("followed-") + std::to_string(m.dx));
  }
  const int dx = 460, dy = 580;

  // 3. Another program's window over half the table: not a press, on the page or on that window.
  const int coverX = browser_.x + static_cast<int>(std::lround(kCorners[2].x * scale()));
  const int coverY = browser_.y;
  auto cover = std::make_unique<Child>(
      KORVEX_E2E_TARGET_BIN, std::vector<std::string>{dir_ + "/cover-presses.log", std::to_string(coverX), std::to_string(coverY)},
      server_->display(), dir_ + "/cover.log");
  const auto c = findWindow(server_->display(), target::kTitle, 20s);
  ASSERT_TRUE(c) << "the covering window did not appear; its log: " << fileText(dir_ + "/cover.log");
  moveWindowTo(server_->display(), target::kTitle, *c, coverX, coverY);
  // On top of the browser, as the screen shows it (the window's background at its corner).
  ASSERT_TRUE(waitFor(
      [&] {
        shell(server_->display(), "xdotool windowraise " + std::to_string(c->id));
        return screenPixel(coverX + 5, coverY + 5) == "#106030";
      },
      10s))
      << "the covering window is not over the page";
  const std::size_t beforeCover = page_->presses().size();
  const std::string refusal = std::string(session::kTableNotThere);
  const auto refusalsSoFar = [&] {
    const std::string log = korvex_->log();
    int count = 0;
    for (auto at = log.find(refusal); at != std::string::npos; at = log.find(refusal, at + 1)) ++count;
    return count;
  };
  bool advice = false;
  for (int k = 0; k < 8 && !advice; ++k) {
    shell(server_->display(), "xdotool windowraise " + std::to_string(c->id));  // a browser may raise itself
    advice = nextSpin();
  }
  ASSERT_TRUE(advice) << "eight spins brought no advice";
  EXPECT_TRUE(waitFor([&] { return refusalsSoFar() > 0; }, 10s)) << "the refusal is said; its log: " << korvex_->log();
  std::this_thread::sleep_for(3s);  // a placement would have begun by now
  shot("covered");
  EXPECT_EQ(screenPixel(coverX + 5, coverY + 5), "#106030") << "the covering window stayed over the page";
  EXPECT_EQ(page_->presses().size(), beforeCover) << "no press on the covered page";
  EXPECT_EQ(fileText(dir_ + "/cover-presses.log"), "") << "no press on the window over it";

  // 4. Uncovered: the next spin with advice places again, where the table is.
  cover.reset();
  std::this_thread::sleep_for(500ms);
  const auto again = spinUntilAdvicePlaced(dx, dy, "uncovered");
  EXPECT_FALSE(again.empty()) << "the advice was placed again";
  shot("uncovered");

  std::printf("table guard at scale %g: presses in place %zu, after a move of 37, 23 and of 460, 580 followed, "
              "covered: %zu presses and the refusal said %d times, uncovered %zu presses\n",
              scale(), inPlace.size(), page_->presses().size() - beforeCover - again.size(), refusalsSoFar(),
              again.size());
  EXPECT_EQ(korvex_->closeAndWait(), std::optional<int>(0)) << korvex_->log();
}

INSTANTIATE_TEST_SUITE_P(Face, BrowserTableGuard, ::testing::Values(Look{"pop", 1.0}), lookName);

}  // namespace
}  // namespace korvex::e2e
