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
#include "chromium_casino.h"

namespace korvex::e2e {
namespace {

using namespace std::chrono_literals;

// The numbers taught, then the results read: zero, red and black, one and two digits.
const std::vector<int> kTaught{0, 5, 8, 17, 26, 31};
constexpr int kReadResults = 40;

class BrowserReading : public ChromiumCasino {
 protected:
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

  std::vector<int> shown_;
  int sweeps_ = 0;
  int notAResultAnswers_ = 0;
  int questionsAnswered_ = 0;  // Korvex's questions the player has answered (some come before any spin)
};

TEST_P(BrowserReading, EveryResultShownIsEnteredOnceAndEveryPressLandsWhereMeant) {
  startBoth(/*reading=*/true);
  if (HasFatalFailure()) return;
  // The aggressive switch keeps each advice to its three largest stakes, fewer presses per spin,
  // which keeps the run short. It is set before the calibration: once the result box is marked,
  // Korvex may ask about it at any moment, and a question holds the view the player is on.
  korvex_->click("btnBets");
  korvex_->click("btnAngry");
  korvex_->click("btnSpins");  // both on the table, where the twin gives the cells' points
  calibrate(/*markBox=*/true);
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
