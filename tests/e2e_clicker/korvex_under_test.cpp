/*
 * Runs the real Korvex program and a headless twin of its form side by side, so a test can click
 * by object name and check what came of it. The constructor starts the program, puts its window at
 * the corner and then builds the twin; later calls rely on both, so ok() has to be checked first.
 * The twin supplies the click points, which are scaled to the real window and sent through
 * xdotool. Real time and the twin's virtual clock are moved on together in settle(), while results
 * are read back from the journal and log on disk.
 */
#include "korvex_under_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "views/cairo_form_drawing.h"

namespace korvex::e2e {

using namespace std::chrono_literals;

// The condition is tested before the deadline, so it gets a look even with a zero limit, and the
// wait can overrun by about one sleep.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
  return true;
}

// A file that cannot be opened reads as an empty string.
std::string fileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Dividing as double keeps the fraction: 150 ms gives "0.150000", where integer division would
// give 0.
std::string secondsText(std::chrono::milliseconds t) {
  return std::to_string(static_cast<double>(t.count()) / 1000);
}

// Gives up after 50 tries and returns the last geometry seen, so the caller must compare the
// position itself.
WindowGeometry moveWindowTo(const std::string& display, const std::string& name, const WindowGeometry& w, int x,
                            int y) {
  WindowGeometry at = w;
  for (int attempt = 0; attempt < 50 && (at.x != x || at.y != y); ++attempt) {
    shell(display, "xdotool windowmove " + std::to_string(w.id) + " " + std::to_string(x) + " " + std::to_string(y));
    std::this_thread::sleep_for(100ms);
    at = findWindow(display, name, 5s).value_or(at);
  }
  return at;
}

KorvexUnderTest::KorvexUnderTest(const std::string& binary, const std::vector<std::string>& args,
                                 const std::string& display, const std::string& log)
    : display_(display), log_(log) {
  // Korvex's folders of an earlier run (its journals, the glyphs it learned) go: each run starts new.
  std::filesystem::remove_all(log + ".xdg");
  program_ = std::make_unique<Child>(binary, args, display, log);
  const auto k = findWindow(display, kCaption, 20s);
  if (!k) {
    why_ = "the korvex window did not appear; its log: " + this->log();
    return;
  }
  window_ = moveWindowTo(display, kCaption, *k, 0, 0);
  // Cross-multiplied to test the 600:400 shape in integers: 900 by 600 passes, as both sides are
  // 360000. pointOf() relies on this when it uses one scale for both axes.
  if (window_.x != 0 || window_.y != 0 || window_.width * 400 != window_.height * 600) {
    why_ = "the korvex window is not at the top left corner in its proportions";
    return;
  }
  form_ = std::make_unique<app::TForm1>(twinRuntime_,
                                        app::FormOptions{.randomSeed = 7u, .drawing = views::makeCairoFormDrawing()});
  form_->Form3DCreate();
  settle();
}

// The twin's points are in a 600-wide window: with a real width of 900 the scale is 1.5, and (100,
// 40) becomes (150, 60). A failed hit test marks the test failed but still returns the point.
std::pair<long, long> KorvexUnderTest::pointOf(const std::string& object) {
  const scene::Vec2 p = twinRuntime_.windowPointOf(object, 0, 0);
  EXPECT_EQ(twinRuntime_.hitTest(p.x, p.y), object) << "the point chosen for " << object << " reaches something else";
  const float scale = static_cast<float>(window_.width) / 600.0f;
  return {std::lround(p.x * scale), std::lround(p.y * scale)};
}

void KorvexUnderTest::click(const std::string& object, bool twinToo, std::chrono::milliseconds hold) {
  const auto [x, y] = pointOf(object);
  EXPECT_TRUE(shell(display_, "xdotool mousemove --window " + std::to_string(window_.id) + " " + std::to_string(x) +
                                  " " + std::to_string(y) + " mousedown 1 sleep " + secondsText(hold) + " mouseup 1"));
  if (twinToo) {
    // The twin takes its own unscaled point, not the screen pixels sent to xdotool.
    const scene::Vec2 p = twinRuntime_.windowPointOf(object, 0, 0);
    twinRuntime_.click(p.x, p.y);
  }
  settle();
}

void KorvexUnderTest::clickOnly(const std::string& object) {
  // An object the real program shows only now and then (the "Not a result" answer) is shown in the
  // twin for the moment its point is taken.
  scene::SceneObject& o = twinRuntime_.scene.at(object);
  const bool shown = o.visible;
  o.visible = true;
  const auto [x, y] = pointOf(object);
  // Restored before the real click, so the twin's view stays as it was. Its clock does not move
  // here either; the caller has to settle or advance it.
  o.visible = shown;
  EXPECT_TRUE(shell(display_, "xdotool mousemove --window " + std::to_string(window_.id) + " " + std::to_string(x) +
                                  " " + std::to_string(y) + " mousedown 1 sleep 0.15 mouseup 1"));
}

void KorvexUnderTest::settle() {
  std::this_thread::sleep_for(kSettle);
  advanceTwin(kSettle);
}

void KorvexUnderTest::advanceTwin(std::chrono::milliseconds t) {
  twinRuntime_.loop.advance(std::chrono::duration_cast<scene::Duration>(t));
}

void KorvexUnderTest::enterSpin(int n) {
  // The menu state is read from the twin, which is why this click has to reach it too. The ASSERT
  // below leaves just this function, so a caller carries on after a failure unless it checks for
  // one.
  if (form_->botMainMenu != 1) click("btnSpins");
  ASSERT_EQ(form_->botMainMenu, 1);
  click("pln" + std::to_string(n));
}

void KorvexUnderTest::logoToProfile(int profile) {
  for (int p = 1; p <= profile; ++p) click("KXP_logo", false, 300ms);
}

std::vector<int> KorvexUnderTest::journalSpins() const {
  std::vector<int> spins;
  const std::string folder = log_ + ".xdg/XDG_STATE_HOME/korvex/sessions";
  std::error_code error;
  // With the error code, a missing folder gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      // Matches at the start of the line only: "spin 17" yields 17 from position 5 on. Text there
      // that is not a number makes stoi throw.
      if (line.rfind("spin ", 0) == 0) spins.push_back(std::stoi(line.substr(5)));
    }
  }
  return spins;
}

int KorvexUnderTest::resultsAskedFor() const {
  const std::string text = log();
  int count = 0;
  for (std::size_t at = text.find("was not read"); at != std::string::npos; at = text.find("was not read", at + 1)) {
    ++count;
  }
  return count;
}

// Also nullopt when the close request itself fails, not just when the program outlives the 2 s.
std::optional<int> KorvexUnderTest::closeAndWait() {
  if (!askWindowToClose(display_, window_.id)) return std::nullopt;
  return program_->waitExit(2s);
}

}  // namespace korvex::e2e
