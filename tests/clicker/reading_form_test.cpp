// Reading results off the screen in the headless program on the virtual clock: the result box's
// calibration steps and what they refuse, a number asked for once and read from then on, what
// teaches a picture and what does not, results that wait, and reading that stops with its reason.
// The screen is the test's own: it shows whatever picture the test puts in the result box.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/layout.h"
#include "app/tform1.h"
#include "clicker_user.h"
#include "platform/screen.h"
#include "session/messages.h"

namespace korvex::app {
namespace {

using namespace std::chrono_literals;
using clicker::TAds;
using platform::RgbImage;
using platform::ScreenRect;

// The result box on the test's screen (60 × 36 px) and Korvex's own window, away from the table.
constexpr TAds kBoxTopLeft{700, 100};
constexpr TAds kBoxBottomRight{759, 135};
constexpr ScreenRect kOwnWindow{1000, 0, 620, 440};

class TestScreen : public platform::ScreenPort {
 public:
  RgbImage box;         // what the result box shows now
  std::string failure;  // when set, every capture fails with it
  int captures = 0;
  bool capture(ScreenRect, RgbImage& out, std::string& whyNot) override {
    ++captures;
    if (!failure.empty()) {
      whyNot = failure;
      return false;
    }
    out = box;
    return true;
  }
  std::optional<platform::ScreenPoint> pointer() override { return pointerAt; }
  ScreenRect desktop() override { return {0, 0, 1920, 1080}; }
  std::optional<platform::ScreenPoint> pointerAt;  // nowhere near the box unless a test puts it there
};

// A client's newest result: the number in white seven-segment digits on its pocket's colour.
RgbImage resultPicture(int n) {
  static constexpr int kRed[] = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
  std::array<std::uint8_t, 3> background{20, 20, 20};
  if (n == 0) background = {20, 140, 60};
  for (int r : kRed) {
    if (r == n) background = {200, 30, 30};
  }
  RgbImage pic(60, 36);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 60; ++x) pic.set(x, y, background);
  }
  // Segments a..g of each digit: top, upper right, lower right, bottom, lower left, upper left, middle.
  static constexpr int kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  auto bar = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) pic.set(x, y, {255, 255, 255});
    }
  };
  auto digit = [&](int d, int left) {
    const int s = kSegments[d];
    const int top = 5;
    if (s & 0x01) bar(left, top, 16, 4);
    if (s & 0x02) bar(left + 12, top, 4, 14);
    if (s & 0x04) bar(left + 12, top + 12, 4, 14);
    if (s & 0x08) bar(left, top + 22, 16, 4);
    if (s & 0x10) bar(left, top + 12, 4, 14);
    if (s & 0x20) bar(left, top, 4, 14);
    if (s & 0x40) bar(left, top + 11, 16, 4);
  };
  if (n >= 10) {
    digit(n / 10, 10);
    digit(n % 10, 33);
  } else {
    digit(n, 22);
  }
  return pic;
}

// The box between two results: one colour.
RgbImage blankPicture() {
  RgbImage pic(60, 36);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 60; ++x) pic.set(x, y, {40, 40, 48});
  }
  return pic;
}

// A caption between spins on the box's dark face: a row of letter-like blocks, far wider than two
// digits ("NO MORE BETS").
RgbImage captionPicture() {
  RgbImage pic = blankPicture();
  for (int letter = 0; letter < 9; ++letter) {
    for (int y = 14; y < 22; ++y) {
      for (int x = 4 + letter * 6; x < 8 + letter * 6; ++x) pic.set(x, y, {250, 250, 250});
    }
  }
  return pic;
}

// A sign between spins with a digit's shape (a ring, as of a ball): only the player can say it is no
// result.
RgbImage ringPicture() {
  RgbImage pic = blankPicture();
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 60; ++x) {
      const int dx = x - 30, dy = y - 18;
      const int r2 = dx * dx + dy * dy;
      if (r2 <= 121 && r2 >= 49) pic.set(x, y, {240, 200, 60});
    }
  }
  return pic;
}

// The result as a glossier client draws it: the pocket's colour as a vertical gradient from lighter
// to darker, rounded corners showing the page behind, the digits the same.
RgbImage gradientPicture(int n) {
  RgbImage pic = resultPicture(n);
  const auto base = pic.at(0, 0);
  for (int y = 0; y < 36; ++y) {
    const double light = 1.35 - 0.7 * y / 35.0;
    for (int x = 0; x < 60; ++x) {
      if (pic.at(x, y) != base) continue;
      const auto c = [&](int k) { return static_cast<std::uint8_t>(std::min(255.0, base[static_cast<std::size_t>(k)] * light)); };
      pic.set(x, y, {c(0), c(1), c(2)});
    }
  }
  // Corners of radius 6 cut round, the page's green behind them.
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 6; ++x) {
      if ((6 - x) * (6 - x) + (6 - y) * (6 - y) <= 36) continue;
      for (const auto& [cx, cy] : {std::pair{x, y}, {59 - x, y}, {x, 35 - y}, {59 - x, 35 - y}}) pic.set(cx, cy, {13, 79, 42});
    }
  }
  return pic;
}

// A history strip's newest cell while a result slides in from the left: the picture shifted right by
// `shift` pixels, the strip's dark face where nothing has come yet.
RgbImage slidingPicture(int n, int shift) {
  const RgbImage whole = resultPicture(n);
  RgbImage pic = blankPicture();
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x + shift < 60; ++x) {
      if (x >= shift) pic.set(x, y, whole.at(x - shift, y));
    }
  }
  return pic;
}

// The box under the pointer: the page lights it.
RgbImage litPicture(const RgbImage& under, double light = 1.25) {
  RgbImage pic = under;
  for (auto& c : pic.rgb) c = static_cast<std::uint8_t>(std::min(255.0, c * light));
  return pic;
}

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korvex-reading-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

struct ReadingFixture : ::testing::Test {
  TempFolder folder;
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  std::shared_ptr<platform::FakeMouse> mouse = std::make_shared<platform::FakeMouse>();
  std::shared_ptr<TestScreen> screen = std::make_shared<TestScreen>();
  TForm1 form{rt, options(true)};
  User user{rt, *mouse};

  FormOptions options(bool readResults) {
    return FormOptions{.cBot_con = 0,
                       .randomSeed = 7,
                       .mouse = mouse,
                       .screen = screen,
                       .ownWindow = [] { return std::optional<ScreenRect>(kOwnWindow); },
                       .glyphFolder = folder.path / "glyphs",
                       .readResults = readResults};
  }

  void SetUp() override {
    screen->box = blankPicture();
    form.Form3DCreate();
    rt.loop.addTimer("Watchdog", 120s, true, [this] {
      ADD_FAILURE() << "watchdog: the test was still waiting after two minutes";
      form.Form3DClose();
    });
  }

  // A whole calibration of profile 1, then the result box's two corners.
  void calibrate(const std::vector<std::array<TAds, 2>>& boxes = {{kBoxTopLeft, kBoxBottomRight}}) {
    for (const TAds& c : kCorners) user.press(c);
    const auto groups = clicker::calibrationGroups(1);
    for (std::size_t g = 1; g < groups.size(); ++g) {
      for (const clicker::CalibrationStep& s : groups[g].steps) user.press(buttonAt(s.slot));
    }
    for (const auto& box : boxes) {
      user.press(box[0]);
      user.press(box[1]);
    }
    rt.clickObject("KXP_logo");
    ASSERT_EQ(form.ready_OCR, clicker::kCalibrated);
  }

  // Shows `pic` in the result box for `d` of clock time.
  void show(const RgbImage& pic, scene::Duration d = 1s) {
    screen->box = pic;
    rt.loop.advance(d);
  }
  void showResult(int n) {
    show(blankPicture(), 600ms);
    show(resultPicture(n), 1500ms);
  }
};

TEST_F(ReadingFixture, ACalibrationWithReadingOnEndsWithTheResultBoxAndRefusesABadOne) {
  std::vector<std::string> prompts;
  mouse->state().onCall = [&](const platform::MouseCall& c) {
    if (c.kind == platform::MouseCallKind::LeftUp) prompts.push_back(form.ocrPromptPicture);
  };
  std::vector<std::string> refusals;
  rt.loop.addTimer("Messages", 50ms, true, [&] {
    const std::string& m = form.messageLine();
    if (m.rfind("The result box", 0) == 0 && (refusals.empty() || refusals.back() != m))
      refusals.push_back(m);
  });
  EXPECT_EQ(form.messageLine(), session::kReadingNeedsCalibration);
  calibrate({{TAds{700, 100}, TAds{703, 103}},   // 4 × 4
             {TAds{700, 100}, TAds{1200, 130}},  // 501 wide
             {TAds{990, 20}, TAds{1040, 60}},    // over Korvex's window
             {kBoxBottomRight, kBoxTopLeft}});   // corners in either order
  EXPECT_EQ(refusals, (std::vector<std::string>{
                          "The result box is too small: click its corners again",
                          "The result box is too large: click its corners again",
                          "The result box overlaps Korvex's own window: click its corners again"}));
  ASSERT_TRUE(form.resultBox.has_value());
  EXPECT_EQ(*form.resultBox, (ScreenRect{700, 100, 60, 36}));
  ASSERT_EQ(prompts.size(), 18u + 8u);
  EXPECT_EQ(prompts[18], "ReadBox:0");
  EXPECT_EQ(prompts[19], "ReadBox:1");
  EXPECT_TRUE(form.readResults);
  EXPECT_TRUE(rt.loop.timer("TimerRead").enabled());
  EXPECT_EQ(form.messageLine(), session::kReadingOn);
}

TEST_F(ReadingFixture, ANumberIsAskedForOnceThenReadFromItsPictureAndTheNextSessionKnowsIt) {
  calibrate();
  showResult(17);
  EXPECT_TRUE(form.waitsToLearn());
  EXPECT_EQ(form.botMainMenu, 1) << "the table opens for the player's answer";
  EXPECT_EQ(form.messageLine(), session::kReadingLearn);
  EXPECT_TRUE(form.engine.ar_Stat.empty()) << "nothing is guessed";

  rt.clickObject("pln17");
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17}));
  EXPECT_FALSE(form.waitsToLearn());
  EXPECT_TRUE(form.glyphBook().knows(17));

  showResult(17);  // the same number again, after the box changed: a second spin, read
  showResult(8);   // another number: asked for
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17, 17}));
  EXPECT_TRUE(form.waitsToLearn());
  rt.clickObject("pln8");
  showResult(17);
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17, 17, 8, 17}));

  // The next session, on the same box of the same profile, reads both from its first spin.
  form.Form3DClose();
  scene::VirtualClock clock2;
  scene::Runtime rt2{clock2};
  TForm1 next{rt2, options(true)};
  next.Form3DCreate();
  User user2{rt2, *mouse};
  for (const TAds& c : kCorners) user2.press(c);
  const auto groups = clicker::calibrationGroups(1);
  for (std::size_t g = 1; g < groups.size(); ++g) {
    for (const clicker::CalibrationStep& s : groups[g].steps) user2.press(buttonAt(s.slot));
  }
  user2.press(kBoxTopLeft);
  user2.press(kBoxBottomRight);
  rt2.clickObject("KXP_logo");
  for (int n : {8, 17}) {
    screen->box = blankPicture();
    rt2.loop.advance(600ms);
    screen->box = resultPicture(n);
    rt2.loop.advance(1500ms);
  }
  EXPECT_EQ(next.engine.ar_Stat, (IntList{8, 17}));
  EXPECT_FALSE(next.waitsToLearn());
}

TEST_F(ReadingFixture, OnlyAClickOnTheTableTeachesAnUnreadResult) {
  calibrate();
  showResult(17);
  rt.clickObject("pln17");
  // Undo, another view, a new game: the result is not entered and its picture not learned.
  const std::vector<std::pair<std::string, IntList>> others = {
      {"btnBets", {17}}, {"btnDel", {}}, {"pln12", {12}}, {"btnNext", {}}, {"btnAtoms", {}}};
  for (const auto& [other, history] : others) {
    SCOPED_TRACE(other);
    if (other == "pln12") {  // a spin for the new game to end
      rt.clickObject("pln12");
      continue;
    }
    showResult(5);
    ASSERT_TRUE(form.waitsToLearn());
    ASSERT_TRUE(rt.clickObject(other));
    rt.loop.advance(1s);
    EXPECT_FALSE(form.waitsToLearn());
    EXPECT_FALSE(form.glyphBook().knows(5));
    EXPECT_EQ(form.engine.ar_Stat, history);
  }
}

TEST_F(ReadingFixture, AStillBoxIsOneResultAndABlankIsNone) {
  calibrate();
  showResult(17);
  rt.clickObject("pln17");
  show(resultPicture(17), 5s);  // the box keeps showing it: no new spin
  show(blankPicture(), 5s);     // a blank box is no result
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17}));
}

TEST_F(ReadingFixture, AResultThatSettlesWhileTheProgramIsBusyIsEnteredAfterwards) {
  calibrate();
  showResult(17);
  rt.clickObject("pln17");
  // A calibration runs (the logo clicked to the next profile): results wait until it ends.
  user.then([&] { screen->box = blankPicture(); }, 100ms);
  user.then([&] { screen->box = resultPicture(17); }, 600ms);
  for (const TAds& c : kCorners) user.press(c);
  const auto groups = clicker::calibrationGroups(2);
  for (std::size_t g = 1; g < groups.size(); ++g) {
    for (const clicker::CalibrationStep& s : groups[g].steps) user.press(buttonAt(s.slot));
  }
  user.press(kBoxTopLeft);
  user.press(kBoxBottomRight);
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.reg_OCR, 2);
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17})) << "nothing entered during the calibration";
  rt.loop.advance(1s);
  // Profile 2 keeps its own glyphs: the waiting result is asked for, not read.
  EXPECT_TRUE(form.waitsToLearn());
  rt.clickObject("pln17");
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17, 17}));
}

// What the box shows, what the player does, in order; then the history and how often Korvex asked.
struct Step {
  enum Kind { Show, Click, NotAResult, PointerNear, PointerAway } kind;
  RgbImage picture = {};
  scene::Duration time = {};
  int number = -1;
};
Step showing(const RgbImage& pic, scene::Duration d) { return {Step::Show, pic, d}; }
Step clicking(int n) { return {Step::Click, {}, {}, n}; }
Step blinking(const RgbImage& pic) { return showing(pic, 500ms); }

struct ReadingCase {
  const char* what;
  std::vector<Step> steps;
  IntList history;
  int asked;
};

TEST_F(ReadingFixture, CaptionsThePointerAndLateAnswersNeverBecomeAResult) {
  using namespace std::chrono_literals;
  const RgbImage blank = blankPicture();
  const auto blinks = [&](const RgbImage& pic, int times) {
    std::vector<Step> steps;
    for (int k = 0; k < times; ++k) {
      steps.push_back(blinking(pic));
      steps.push_back(blinking(blank));
    }
    return steps;
  };
  const auto then = [](std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Step> teach17{showing(blank, 600ms), showing(resultPicture(17), 1500ms), clicking(17)};
  const ReadingCase cases[] = {
      {"a caption blinking between results is no result and never asked about",
       then(then(teach17, blinks(captionPicture(), 4)), {showing(resultPicture(17), 1500ms)}),
       {17, 17},
       1},
      {"a sign of a digit's shape is asked about once; \"Not a result\" keeps it out for good",
       then(then({blinking(ringPicture()), {Step::NotAResult}}, blinks(ringPicture(), 4)),
            then(then(teach17, blinks(ringPicture(), 3)), {showing(resultPicture(17), 1500ms)})),
       {17, 17},
       2},
      {"the player answers what the box shows by the click, not the sign asked about before it",
       // The sign stands still long enough to be asked about; the number follows and is clicked.
       // The sign must not be learned as the number, nor the number's picture queued and read again.
       // Then the sign again: asked about again (it was never answered), never read as 31.
       then({showing(ringPicture(), 500ms), showing(blank, 300ms), showing(resultPicture(31), 1500ms), clicking(31)},
            blinks(ringPicture(), 3)),
       {31},
       2},
      {"an answer while the number pops in teaches the number once it stands",
       {showing(ringPicture(), 500ms), showing(blank, 200ms), showing(slidingPicture(8, 30), 100ms), clicking(8),
        showing(slidingPicture(8, 12), 100ms), showing(resultPicture(8), 1500ms), showing(blank, 600ms),
        showing(resultPicture(8), 1500ms)},
       {8, 8},
       1},
      {"the pointer over the box lights it; its return to the same picture is no result",
       then(teach17, {{Step::PointerNear}, showing(litPicture(resultPicture(17)), 1500ms), {Step::PointerAway},
                      showing(litPicture(resultPicture(17), 1.1), 200ms), showing(resultPicture(17), 2000ms),
                      showing(blank, 600ms), showing(resultPicture(17), 1500ms)}),
       {17, 17},
       1},
      {"a result that comes while the pointer rests on the box counts once it has gone",
       then(teach17, {{Step::PointerNear}, showing(litPicture(blank), 800ms), showing(litPicture(resultPicture(5)), 1000ms),
                      {Step::PointerAway}, showing(resultPicture(5), 1500ms), clicking(5)}),
       {17, 5},
       2},
      {"a gradient face with rounded corners: its colour and digits are read",
       {showing(gradientPicture(7), 1500ms), clicking(7), showing(blank, 600ms), showing(gradientPicture(26), 1500ms),
        clicking(26), showing(blank, 600ms), showing(gradientPicture(7), 1500ms), showing(blank, 600ms),
        showing(gradientPicture(26), 1500ms)},
       {7, 26, 7, 26},
       2},
      {"a history strip sliding in the same number again counts it again",
       {showing(slidingPicture(9, 40), 100ms), showing(slidingPicture(9, 20), 100ms), showing(resultPicture(9), 1500ms),
        clicking(9), showing(slidingPicture(9, 40), 100ms), showing(slidingPicture(9, 20), 100ms),
        showing(resultPicture(9), 1500ms), showing(slidingPicture(9, 40), 100ms), showing(slidingPicture(9, 20), 100ms),
        showing(resultPicture(9), 1500ms)},
       {9, 9, 9},
       1},
  };
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder own;
    scene::VirtualClock caseClock;
    scene::Runtime caseRt{caseClock};
    auto caseScreen = std::make_shared<TestScreen>();
    caseScreen->box = blank;
    FormOptions o = options(true);
    o.screen = caseScreen;
    o.glyphFolder = own.path / "glyphs";
    TForm1 caseForm{caseRt, o};
    caseForm.Form3DCreate();
    User caseUser{caseRt, *mouse};
    for (const TAds& corner : kCorners) caseUser.press(corner);
    const auto groups = clicker::calibrationGroups(1);
    for (std::size_t g = 1; g < groups.size(); ++g) {
      for (const clicker::CalibrationStep& st : groups[g].steps) caseUser.press(buttonAt(st.slot));
    }
    caseUser.press(kBoxTopLeft);
    caseUser.press(kBoxBottomRight);
    caseRt.clickObject("KXP_logo");
    ASSERT_EQ(caseForm.ready_OCR, clicker::kCalibrated);
    int asked = 0;
    bool wasAsking = false;
    caseRt.loop.addTimer("Asked", 50ms, true, [&] {
      if (caseForm.waitsToLearn() && !wasAsking) ++asked;
      wasAsking = caseForm.waitsToLearn();
    });
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::Show:
          caseScreen->box = step.picture;
          caseRt.loop.advance(step.time);
          break;
        case Step::Click:
          ASSERT_TRUE(caseForm.waitsToLearn()) << "nothing asked before the click on " << step.number;
          caseRt.clickObject("pln" + std::to_string(step.number));
          break;
        case Step::NotAResult:
          ASSERT_TRUE(caseForm.waitsToLearn());
          ASSERT_TRUE(caseRt.scene.at(kNotAResultControl).visible) << "the answer is offered while Korvex asks";
          {
            // Clicked where it shows, as the player does: nothing in front of it takes the click.
            const scene::Vec2 at = caseRt.windowPointOf(std::string(kNotAResultControl), 0, 0);
            EXPECT_EQ(caseRt.click(at.x, at.y), std::string(kNotAResultControl));
          }
          EXPECT_FALSE(caseRt.scene.at(kNotAResultControl).visible);
          break;
        case Step::PointerNear:
          caseScreen->pointerAt = platform::ScreenPoint{kBoxTopLeft.X + 20, kBoxTopLeft.Y + 10};
          break;
        case Step::PointerAway:
          caseScreen->pointerAt = platform::ScreenPoint{kBoxTopLeft.X - 200, kBoxTopLeft.Y + 300};
          break;
      }
    }
    caseRt.loop.advance(2s);
    EXPECT_EQ(caseForm.engine.ar_Stat, c.history);
    EXPECT_EQ(asked, c.asked);
    caseForm.Form3DClose();
  }
}

TEST_F(ReadingFixture, AScreenThatCannotBeReadTurnsReadingOffWithItsReason) {
  calibrate();
  screen->failure = "the copy came back all black";
  rt.loop.advance(300ms);  // a failed copy or two: a moment of a redraw
  EXPECT_TRUE(form.readResults);
  screen->failure.clear();
  rt.loop.advance(300ms);
  screen->failure = "the copy came back all black";
  rt.loop.advance(600ms);  // five in a row
  EXPECT_FALSE(form.readResults);
  EXPECT_FALSE(rt.loop.timer("TimerRead").enabled());
  EXPECT_EQ(form.messageLine(), "Reading results is off: the copy came back all black");
}

TEST(ReadingWithoutScreen, TheSwitchStaysOffAndSaysWhy) {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  TForm1 form{rt, FormOptions{.cBot_con = 0, .randomSeed = 7, .screenWhyNot = "no X display"}};
  form.Form3DCreate();
  form.toggleReadResults();
  EXPECT_FALSE(form.readResults);
  EXPECT_EQ(form.messageLine(), "Reading results is off: no X display");
}

TEST_F(ReadingFixture, OnTheDashboardTheSwitchOfACalibratedClickerAsksOnlyForTheBox) {
  form.toggleReadResults();  // off again: calibrate without the box
  ASSERT_FALSE(form.readResults);
  calibrate({});
  ASSERT_FALSE(form.resultBox.has_value());
  rt.clickObject("btnAtoms");
  rt.loop.advance(1500ms);
  while (form.Atoms_page < form.max_page) rt.clickObject("btnRight");
  EXPECT_EQ(rt.scene.at("plnMod10title").material, "matReadOff");
  user.press(kBoxTopLeft);
  user.press(kBoxBottomRight);
  rt.clickObject("plnMod10title");
  EXPECT_TRUE(form.readResults);
  ASSERT_TRUE(form.resultBox.has_value());
  EXPECT_EQ(form.resultBox->width, 60);
  EXPECT_EQ(rt.scene.at("plnMod10title").material, "matReadOn");
  EXPECT_EQ(form.ready_OCR, clicker::kCalibrated);
  EXPECT_EQ(form.messageLine(), session::kReadingOn);
  rt.clickObject("plnMod10title");
  EXPECT_FALSE(form.readResults);
  EXPECT_EQ(rt.scene.at("plnMod10title").material, "matReadOff");
}

}  // namespace
}  // namespace korvex::app
