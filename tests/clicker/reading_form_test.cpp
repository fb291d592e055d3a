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
