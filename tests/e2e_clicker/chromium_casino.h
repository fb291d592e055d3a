// The casino page Chromium draws (casino_page.html, served by the test) beside the real korvex,
// end to end under Xvfb: the fixture the browser tests share. It starts both programs (the browser
// as a player's casino client: an app window of its own profile at a device scale), calibrates
// Korvex's clicker on the page as a person does, and says what Korvex meant by a press the page
// logged.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clicker/calibration.h"
#include "korvex_under_test.h"
#include "page_server.h"
#include "x_session.h"

namespace korvex::e2e {

using namespace std::chrono_literals;

inline constexpr const char* kPageTitle = "korvex-browser-table";
inline constexpr int kProfile = 1;  // chips 1-5-10-50-100, controls repeat, clear and spin
inline constexpr int kPageX = 640;  // the browser window, right of Korvex's
inline constexpr int kPageY = 40;
// How long the page shows its caption before the number (casino_page.html's spin(); the strip face
// has none: its number slides in 600 ms after the spin starts, in 400 ms).
inline constexpr auto kCaptionTime = 1200ms;

// The page's layout in CSS pixels (casino_page.html).
struct CssPoint {
  int x, y;
};
// The ten calibration points: the number grid's top edge at the dozens' boundaries, down its right
// edge at the rows' boundaries, its bottom edge back.
inline constexpr std::array<CssPoint, 10> kCorners{{{64, 20},
                                             {224, 20},
                                             {384, 20},
                                             {544, 20},
                                             {544, 64},
                                             {544, 108},
                                             {544, 152},
                                             {384, 152},
                                             {224, 152},
                                             {64, 152}}};
inline CssPoint chipCentre(int k) { return {43 + 58 * k, 213}; }
inline CssPoint controlCentre(int k) { return {65 + 100 * k, 272}; }
// The result box's corners as the player marks them: the box, or the strip's newest cell.
inline std::array<CssPoint, 2> resultBoxCorners(const std::string& face) {
  if (face == "strip") return {{{420, 196}, {489, 263}}};
  return {{{420, 196}, {515, 263}}};
}

struct Look {
  const char* face;
  double scale;
};

inline void PrintTo(const Look& look, std::ostream* out) { *out << look.face << " at scale " << look.scale; }

inline std::string lookName(const ::testing::TestParamInfo<Look>& info) {
  return std::string(info.param.face) + (info.param.scale == 1.0 ? "_scale1" : "_scale1_5");
}


class ChromiumCasino : public ::testing::TestWithParam<Look> {
 protected:
  void SetUp() override {
    const std::string xvfb = findOnPath("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (apt-get install xvfb): end-to-end test skipped";
    chromium_ = findOnPath("chromium");
    ASSERT_FALSE(chromium_.empty()) << "chromium is missing: bash scripts/install-deps.sh installs it";
    ASSERT_FALSE(findOnPath("xdotool").empty()) << "xdotool is missing: bash scripts/install-deps.sh installs it";
    server_ = std::make_unique<XServer>(xvfb, "1920x1080x24");
    dir_ = std::string(KORVEX_E2E_CLICKER_DIR) + "/" + runName();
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

  // Korvex at the top left, reading results off the page when `reading`; the page's browser
  // window to its right.
  void startBoth(bool reading) {
    std::vector<std::string> args{"--server", statd_->url()};
    if (reading) args.push_back("--read-results");
    korvex_ = std::make_unique<KorvexUnderTest>(KORVEX_BIN, args, server_->display(), dir_ + "/korvex.log");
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

  // The whole calibration of the profile on the page, and with `markBox` the result box's two
  // corners; the screen points of the ten corners, the chips and the controls, as Korvex was shown
  // them.
  void calibrate(bool markBox) {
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
      if (!markBox) break;
      pressOnPage(p, holds[k++ % holds.size()]);
      if (HasFatalFailure()) return;
    }
    // The hand leaves the page (and the box it marked last: Korvex reads nothing under the pointer).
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

  // The folder of the run's files, under the build folder: one per test and look.
  virtual std::string runName() const { return lookName({GetParam(), 0}); }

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
};

}  // namespace korvex::e2e
