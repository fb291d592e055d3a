// The clicker in the headless program on the virtual clock with the fake mouse: the logo's cycle,
// calibration as a user does it (and abandons it), placement of the advice (full, repeat, top-up),
// its pace in driver ticks, and what the user may do meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "app/tform1.h"
#include "clicker_user.h"
#include "platform/mouse_fake.h"
#include "scene/clock.h"
#include "scene/runtime.h"

namespace korvex::app {
namespace {

using namespace std::chrono_literals;
using clicker::TAds;
using platform::FakeMouse;
using platform::MouseCallKind;
using platform::ScreenPoint;

// Members are built in the order declared and each initialiser uses those above it: the runtime
// needs the clock, the form needs the runtime and the mouse, and the user adds its timer to the
// runtime's loop. Keep that order when adding a member.
struct ClickerFixture : ::testing::Test {
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  std::shared_ptr<FakeMouse> mouse = std::make_shared<FakeMouse>();
  TForm1 form{rt, FormOptions{.cBot_con = 0, .randomSeed = 7, .mouse = mouse, .placeWithoutLooking = true}};
  User user{rt, *mouse};

  void SetUp() override {
    form.Form3DCreate();
    // A test whose user never finishes a calibration would wait for ever (a calibration has no
    // time-out): after two virtual minutes the window is closed, which ends every wait.
    rt.loop.addTimer("Watchdog", 120s, true, [this] {
      // ADD_FAILURE is not fatal and does not return, so the close below still runs and releases
      // the wait that hung.
      ADD_FAILURE() << "watchdog: the test was still waiting after two minutes";
      form.Form3DClose();
    });
  }

  scene::SceneObject& obj(const std::string& name) { return rt.scene.at(name); }

  // The presses of a whole calibration of profile `reg`.
  void pressCalibrationPoints(int reg, int offset = 0) {
    // This queues presses without performing them; they run once the clock moves. A test therefore
    // queues first and clicks the logo last, since that click returns when the calibration ends.
    // The offset moves the ten corner points and leaves the buttons where they are.
    for (const TAds& c : kCorners) user.press({c.X + offset, c.Y + offset});
    const auto groups = clicker::calibrationGroups(reg);
    // Group 0 is skipped because the corner presses above stand for it; the later groups are the
    // button steps, whose slot gives the screen point.
    for (std::size_t g = 1; g < groups.size(); ++g) {
      for (const clicker::CalibrationStep& s : groups[g].steps) user.press(buttonAt(s.slot));
    }
  }

  // A calibrated profile, set directly: cells 40 px apart in a row, buttons as above.
  void calibrated(int reg) {
    // The profile number and the completed progress value are set together, since a placement
    // needs both. The record of the last attempted spin is left alone, so a test that calls this
    // again must add a spin before anything is placed.
    form.reg_OCR = reg;
    form.ready_OCR = clicker::kCalibrated;
    // Cell 17, for example, lies at (780, 700) and cell 36 at (1540, 700). The buttons are at
    // height 400, so no point can match both a cell and a button in nameAt.
    for (int n = 0; n < 37; ++n) form.ocr.adsPLANE[static_cast<std::size_t>(n)] = {100 + 40 * n, 700};
    for (int s = 0; s < 8; ++s) form.ocr.adsINTER[static_cast<std::size_t>(s)] = buttonAt(s);
  }

  // The advice for a new spin.
  void advise(std::initializer_list<std::pair<int, int>> bets) {
    auto& o = form.engine.Bets_OVERALL;
    // The current advice has to be saved before it is reset, or the old amounts would be lost.
    // Numbers missing from the list end at 0, so leaving one out withdraws its bet.
    o.bet_money_ar_old = o.bet_money_ar;
    o.bet_money_ar = {};
    for (const auto& [n, v] : bets) o.bet_money_ar[static_cast<std::size_t>(n)] = v;
    // The value of the spin does not matter to these tests. The longer history is what makes the
    // advice count as new.
    form.engine.ar_Stat.push_back(0);
  }

  // The names of what each synthetic click hit: "cell 17", or the button's command.
  std::vector<std::string> clicked(std::size_t from = 0) {
    // Pass the click count taken before a step as the start index to get the names of that step's
    // clicks alone.
    std::vector<std::string> out;
    const auto points = mouse->clicks();
    for (std::size_t i = from; i < points.size(); ++i) out.push_back(nameAt(points[i]));
    return out;
  }
  // Positions are read from the form at the time of the call, so a point must be named before a
  // change of profile wipes them; afterwards the same click would no longer match.
  std::string nameAt(ScreenPoint p) {
    // Two pixels of tolerance on each axis is far below the 40 px between cells and the 60 px
    // between buttons, so a match is unambiguous.
    auto near = [&](TAds a) { return std::abs(p.x - a.X) <= 2 && std::abs(p.y - a.Y) <= 2; };
    for (int n = 0; n < 37; ++n) {
      if (near(form.ocr.adsPLANE[static_cast<std::size_t>(n)])) return "cell " + std::to_string(n);
    }
    // With the clicker off there is no profile to take button names from, so those of profile 1
    // are used.
    const int reg = form.reg_OCR == 0 ? 1 : form.reg_OCR;
    const clicker::CasinoProfile& profile = clicker::casinoProfile(reg);
    for (int s = 0; s < 8; ++s) {
      if (!near(form.ocr.adsINTER[static_cast<std::size_t>(s)])) continue;
      // Slots hold the chips first and the controls after them. With six chips, slot 5 is the last
      // chip and slot 6 is control 0.
      const int chips = static_cast<int>(profile.chips.size());
      if (s < chips) return std::to_string(profile.chips[static_cast<std::size_t>(s)]);
      return std::string(profile.controls[static_cast<std::size_t>(s - chips)]);
    }
    // A click that hit nothing known is returned as its coordinates, so a failed comparison shows
    // where it went.
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
  }
};

using V = std::vector<std::string>;

// --- Logo cycle and calibration ----------------------------------------------------------------

TEST(ClickerWithoutMouse, ALogoClickSaysTheClickerIsUnavailableAndStartsNoCalibration) {
  // The fixture passes a mouse to its form, so this test builds its own clock, runtime and form
  // with the mouse option left out.
  scene::VirtualClock clock;
  scene::Runtime rt{clock};
  TForm1 form{rt, FormOptions{.cBot_con = 0, .randomSeed = 7}};
  form.Form3DCreate();
  const std::string logo = rt.scene.at("KXP_logo").bitmap;
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.messageLine(), "Clicker unavailable: no access to the system mouse");
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_EQ(form.ocr_busy, 0);
  EXPECT_FALSE(rt.loop.timer("TimerOcr").enabled());
  EXPECT_EQ(rt.scene.at("KXP_logo").bitmap, logo);
}

TEST_F(ClickerFixture, LogoClickDuringAnExpertReviewChangesNothing) {
  // This flag stands for the review in progress. While it is set the click must leave the profile,
  // the badge and the mascot as they were.
  form.flag_podbor = 1;
  const std::string logo = obj("KXP_logo").bitmap;
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_EQ(obj("KXP_logo").bitmap, logo);
  EXPECT_TRUE(obj("imgBot").visible);
}

TEST_F(ClickerFixture, SixLogoClicksPassThroughTheFiveProfilesBackToOff) {
  std::vector<std::string> badges;
  std::vector<int> modes;
  for (int k = 0; k < 5; ++k) {
    // Each action runs inside the wait of the calibration started by the click before it, so the
    // calibrations nest. The lambdas may capture locals by reference because the outer click
    // returns after the last of them has run.
    user.then([&] {
      badges.push_back(obj("KXP_logo").bitmap);
      modes.push_back(form.reg_OCR);
      EXPECT_FALSE(obj("imgBot").visible);
      EXPECT_EQ(form.ocr_busy, 1) << "a calibration waits";
      rt.clickObject("KXP_logo");
    });
  }
  // This is the first of the six clicks and the five queued ones follow inside it. The last one
  // turns the clicker off, and the nested calls then unwind one by one.
  rt.clickObject("KXP_logo");  // returns when every calibration has been left
  EXPECT_EQ(badges, (V{"ItemProfit:0", "ItemAutoRoulette:0", "ItemLightning:0", "ItemImmersive:0", "ItemVIP:0"}));
  EXPECT_EQ(modes, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_EQ(form.ready_OCR, 0);
  EXPECT_EQ(form.ocr_busy, 0);
  EXPECT_EQ(obj("KXP_logo").bitmap, "ItemKX:0");
  EXPECT_TRUE(obj("imgBot").visible);
  EXPECT_TRUE(rt.loop.timer("Timer_bot_fly").enabled());
  EXPECT_FALSE(rt.loop.timer("TimerOcr").enabled());
  // The panel moves by timer, so the clock has to run on before its final position can be checked.
  rt.loop.advance(1500ms);
  EXPECT_FLOAT_EQ(obj("plnOCR").position.x, 2) << "the panel slid out";
  EXPECT_TRUE(user.idle());
}

TEST_F(ClickerFixture, ACalibrationAsTheUserDoesItLocatesEveryCellAndButton) {
  std::vector<int> progress;
  std::vector<std::string> prompts;
  // Progress and prompt are sampled at the release after each capture, before the step advances.
  // The first press therefore records progress 0 and the first picture.
  mouse->state().onCall = [&](const platform::MouseCall& c) {
    if (c.kind == MouseCallKind::LeftUp) {  // the capture let go of a press
      progress.push_back(form.ready_OCR);
      prompts.push_back(form.ocrPromptPicture);
    }
  };
  // Ten corners and eight buttons make 18 presses, hence 18 entries in both lists below.
  pressCalibrationPoints(1);
  rt.clickObject("KXP_logo");

  EXPECT_EQ(form.reg_OCR, 1);
  EXPECT_EQ(form.ready_OCR, 100);
  EXPECT_EQ(form.ocr_busy, 0);
  // Point 9 and the first chip share the progress value 9.
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16}));
  ASSERT_EQ(prompts.size(), 18u);
  EXPECT_EQ(prompts.front(), "ItemProfit:1");
  EXPECT_EQ(prompts[10], "ItemProfit:11");
  EXPECT_EQ(prompts.back(), "ItemProfit:18");
  for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(form.ocr._plane8[k], kCorners[k]) << k;
  for (int s = 0; s < 8; ++s) EXPECT_EQ(form.ocr.adsINTER[static_cast<std::size_t>(s)], buttonAt(s)) << s;
  // Profile 1 has eight buttons, so the ninth slot is not filled and keeps its zero position.
  EXPECT_EQ(form.ocr.adsINTER[8], (TAds{0, 0}));
  // The corners span x 100 to 460 in twelve columns and y 100 to 190 in three rows, so a cell is
  // 30 by 30. Cell 1 is in the first column and bottom row: 100 + 15 and 190 - 15 give (115, 175).
  // Cell 36 is in the last column and top row, at (445, 115). Zero's x is half a cell left of the
  // grid, 100 - 15 = 85.
  EXPECT_EQ(form.ocr.adsPLANE[1], (TAds{115, 175}));
  EXPECT_EQ(form.ocr.adsPLANE[36], (TAds{445, 115}));
  EXPECT_EQ(form.ocr.adsPLANE[0], (TAds{85, 134}));
  ASSERT_EQ(form.ocrPanelTexts.size(), 39u) << "the coordinate table";
  EXPECT_EQ(form.ocrPanelTexts[0].text, "85 : 134");
  EXPECT_EQ(form.ocrPanelTexts[38].text, "0 : 0");
  EXPECT_FALSE(obj("plnImgClick").visible);
  EXPECT_FALSE(obj("plnImgRez").visible);
  EXPECT_FALSE(rt.loop.timer("TimerOcr").enabled());
  EXPECT_FALSE(obj("imgBot").visible) << "the mascot stays away while the clicker is on";
  rt.loop.advance(1500ms);
  EXPECT_FLOAT_EQ(obj("plnOCR").position.x, 2);
  // Every press was let go of by the program, so each completed as a click in the window under it.
  EXPECT_FALSE(mouse->state().buttonDown);
}

TEST_F(ClickerFixture, PromptPanelShowsTheInstructionsAndGroupScales) {
  // Filled by two actions placed between the groups of presses, so each pair shows the panel
  // scales just after a group has ended.
  std::vector<std::pair<float, float>> scales;
  // Profile 5 from off is five clicks away: four abandoned calibrations on the way.
  for (int k = 0; k < 4; ++k) user.then([&] { rt.clickObject("KXP_logo"); });
  user.then([&] {
    EXPECT_EQ(form.reg_OCR, 5);
    EXPECT_EQ(form.ocrPanelTexts.size(), 8u);
    // The literal is split after the euro sign's last byte because a hex escape takes every hex
    // digit that follows. Joined up, the digit 1 would become part of the escape.
    EXPECT_EQ(form.ocrPanelTexts[6].text, "Chips (\xE2\x82\xAC" "1): 2-3-5-25-100-500");
    EXPECT_EQ(form.ocrPanelTexts[6].fontSize, 16);
    EXPECT_EQ(form.ocrPromptPicture, "ItemVIP:1");
    EXPECT_EQ(form.ocrRezPicture, "ItemKX:1");
    EXPECT_TRUE(obj("plnImgClick").visible);
  });
  for (const TAds& c : kCorners) user.press(c);
  user.then([&] { scales.push_back({obj("plnImgClick").scale.x, obj("plnImgRez").scale.x}); });
  // Profile 5 has six chips, in slots 0 to 5; its two controls follow in slots 6 and 7.
  for (int s = 0; s < 6; ++s) user.press(buttonAt(s));
  user.then([&] { scales.push_back({obj("plnImgClick").scale.x, obj("plnImgRez").scale.x}); });
  for (int s = 6; s < 8; ++s) user.press(buttonAt(s));
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.reg_OCR, 5);
  EXPECT_EQ(form.ready_OCR, 100);
  EXPECT_EQ(obj("KXP_logo").bitmap, "ItemVIP:0");
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_FLOAT_EQ(scales[0].first, 0.2f) << "chip prompts";
  EXPECT_FLOAT_EQ(scales[0].second, 0.25f) << "after the last corner";
  EXPECT_FLOAT_EQ(scales[1].first, 0.25f) << "control prompts";
  EXPECT_FLOAT_EQ(scales[1].second, 0.2f) << "after the last chip";
  EXPECT_EQ(form.ocr.adsINTER[7], buttonAt(7));
}

TEST_F(ClickerFixture, APressWithinOneCaptureTickIsNotSeenAndTheStepKeepsWaiting) {
  // Press and release happen in one action with no clock time between them, so a capture that
  // polls the button finds it up on both sides.
  user.then([&] {
    mouse->press({10, 10});
    mouse->setButton(false);  // let go before the next capture tick
  });
  user.then([&] {
    EXPECT_EQ(form.ready_OCR, 0) << "still prompting for point 0";
    // The value -1 means that no press has been captured for the current step, while the cursor
    // position is followed regardless.
    EXPECT_EQ(form.ocr.x_mouse, -1);
    EXPECT_EQ(form.ocr.x_cur, 10) << "the cursor was followed";
    rt.clickObject("KXP_logo");  // to profile 2 ...
  });
  // The outer click chose profile 1 and the action above profile 2, so four more clicks go through
  // 3, 4 and 5 to off. Without them the outer click would not return.
  for (int k = 0; k < 4; ++k) user.then([&] { rt.clickObject("KXP_logo"); });  // ... and round to off
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_EQ(form.ocr._plane8[0], (TAds{0, 0}));
}

TEST_F(ClickerFixture, AHeldPressIsCapturedOnceAndTheNextStepWaitsForARelease) {
  // As on X11: the synthetic release after a capture does not let go of the user's physical button.
  bool holding = false;
  // Putting the button back down at each synthetic release imitates a finger that has not moved.
  // Once the flag is cleared, releases take effect again and the later press behaves normally.
  mouse->state().onCall = [&](const platform::MouseCall& c) {
    if (c.kind == MouseCallKind::LeftUp && holding) mouse->setButton(true);
  };
  user.then([&] {
    // The flag must be set before the press, so that the release following the capture already
    // finds it true.
    holding = true;
    mouse->press({kCorners[0].X, kCorners[0].Y});
  });
  // The pointer is moved onto the next corner with the button still down. A step that accepted a
  // held button would take this as point 1, and the progress check below would read 2.
  user.then([&] { mouse->setCursor({kCorners[1].X, kCorners[1].Y}); }, 300ms);  // dragged on, still down
  user.then(
      [&] {
        EXPECT_EQ(form.ready_OCR, 1) << "point 1 is prompted and still waits after a second of holding";
        EXPECT_EQ(form.ocr.x_mouse, -1);
        holding = false;
        mouse->setButton(false);
      },
      1000ms);
  user.press(kCorners[1]);
  user.then([&] {
    EXPECT_EQ(form.ocr._plane8[0], kCorners[0]);
    EXPECT_EQ(form.ocr._plane8[1], kCorners[1]) << "the new press filled point 1";
    EXPECT_EQ(form.ready_OCR, 2);
    rt.clickObject("KXP_logo");  // to profile 2 ...
  });
  for (int k = 0; k < 4; ++k) user.then([&] { rt.clickObject("KXP_logo"); });  // ... and round to off
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.reg_OCR, 0);
}

TEST_F(ClickerFixture, LogoClickDuringTheChipStepsAbandonsProfile1ForProfile2) {
  for (const TAds& c : kCorners) user.press(c);
  user.press(buttonAt(0));
  user.press(buttonAt(1));
  int progressAtSwitch = -1;
  user.then([&] {
    // Twelve presses are done by now, ten corners and two chips. As the first chip repeats the
    // value 9, the third chip is prompted at 11.
    progressAtSwitch = form.ready_OCR;
    rt.clickObject("KXP_logo");  // profile 2 runs its calibration in here
  });
  // Queued behind the switch, these presses reach the second calibration, which runs inside the
  // first one's wait. The 3 px offset tells its corner points from those of profile 1.
  pressCalibrationPoints(2, 3);  // profile 2's points, 3 px off profile 1's
  rt.clickObject("KXP_logo");

  EXPECT_EQ(progressAtSwitch, 11) << "profile 1 was prompting for its third chip";
  EXPECT_EQ(form.reg_OCR, 2);
  // By now the abandoned calibration has unwound as well, so these checks also show that it did
  // not overwrite the result of the one that replaced it.
  EXPECT_EQ(form.ready_OCR, 100);
  EXPECT_EQ(form.ocr_busy, 0);
  for (std::size_t k = 0; k < 10; ++k) {
    EXPECT_EQ(form.ocr._plane8[k], (TAds{kCorners[k].X + 3, kCorners[k].Y + 3})) << k;
  }
  for (int s = 0; s < 8; ++s) EXPECT_EQ(form.ocr.adsINTER[static_cast<std::size_t>(s)], buttonAt(s)) << s;
  // Cell 1 moves with the corners: 115 + 3 and 175 + 3.
  EXPECT_EQ(form.ocr.adsPLANE[1], (TAds{118, 178}));
  EXPECT_EQ(obj("KXP_logo").bitmap, "ItemAutoRoulette:0");
}

TEST_F(ClickerFixture, ClosingTheWindowMidCalibrationEndsItWithoutPlacementOrHang) {
  for (int k = 0; k < 4; ++k) user.press(kCorners[static_cast<std::size_t>(k)]);
  user.then([&] { rt.loop.requestClose(); });  // the window manager's close
  // The close reaches the waiting step as an exception, which passes through the logo click to the
  // caller. The state checks below show that the calibration was tidied up on the way out.
  EXPECT_THROW(rt.clickObject("KXP_logo"), scene::LoopClosed) << "the step's wait ends at the close";
  const std::size_t callsAtClose = mouse->calls().size();
  mouse->press({1, 1});  // further presses are no calibration points
  EXPECT_THROW(rt.loop.advance(2s), scene::LoopClosed);
  EXPECT_EQ(mouse->calls().size(), callsAtClose);
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_EQ(form.ready_OCR, 0);
  EXPECT_EQ(form.ocr_busy, 0);
  EXPECT_FALSE(rt.loop.timer("TimerOcr").enabled());
  // Points captured before the close are kept; the first one not yet pressed is still zero.
  EXPECT_EQ(form.ocr._plane8[3], kCorners[3]);
  EXPECT_EQ(form.ocr._plane8[4], (TAds{0, 0}));
}

TEST_F(ClickerFixture, ViewsAndSpinsDuringACalibrationNeitherPlaceNorDisturbIt) {
  for (int k = 0; k < 5; ++k) user.press(kCorners[static_cast<std::size_t>(k)]);
  // These clicks fall between the fifth and sixth corner and run inside the calibration's wait.
  // The two numbers go into the history as ordinary spins.
  user.click("btnSpins");
  user.click("pln17");
  user.click("pln5");
  user.click("btnBankroll");
  user.click("btnBets");
  for (int k = 5; k < 10; ++k) user.press(kCorners[static_cast<std::size_t>(k)]);
  for (int s = 0; s < 8; ++s) user.press(buttonAt(s));
  rt.clickObject("KXP_logo");
  EXPECT_EQ(form.ready_OCR, 100);
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17, 5}));
  // Capturing points does not use the driver, so a tick here could come from a placement alone.
  EXPECT_EQ(form.mouseDriver.ticks, 0) << "no placement before the calibration completed";
  EXPECT_EQ(form.is_bet_OCR, 0);
}

// --- Placement ---------------------------------------------------------------------------------

TEST_F(ClickerFixture, NoPlacementUnlessCalibratedAndASpinCameSince) {
  advise({{17, 3}});
  form.placementCheck();  // clicker off
  calibrated(1);
  // This is the last progress value before completion, the closest a calibration comes to being
  // ready.
  form.ready_OCR = 16;
  form.placementCheck();  // mid-calibration
  EXPECT_TRUE(mouse->clicks().empty());
  // The refused checks above did not mark the spin as attempted, so the same spin can still be
  // placed once the profile is ready.
  form.ready_OCR = 100;
  form.placementCheck();
  EXPECT_EQ(clicked(), (V{"1", "cell 17", "cell 17", "cell 17", "spin"}));
  // The marker holds the history length at the attempt, here one spin. The next check finds the
  // same length and does nothing.
  EXPECT_EQ(form.is_bet_OCR, 1);
  form.placementCheck();  // the same history: nothing again
  EXPECT_EQ(mouse->clicks().size(), 5u);
  EXPECT_EQ(form.ocr_busy, 0);
}

TEST_F(ClickerFixture, FullThenRepeatThenTopUpThenFullAgain) {
  calibrated(1);
  advise({{17, 3}, {32, 1}});
  form.placementCheck();
  EXPECT_EQ(clicked(), (V{"1", "cell 32", "cell 17", "cell 17", "cell 17", "spin"}))
      << "the first placement is full; two entries of chip 1 swap";

  std::size_t seen = mouse->clicks().size();
  advise({{17, 3}, {32, 1}});
  form.placementCheck();
  EXPECT_EQ(clicked(seen), (V{"repeat", "spin"})) << "same advice: repeat only";

  seen = mouse->clicks().size();
  // Against the previous advice cell 17 grows from 3 to 5, cell 4 is new with 2 and cell 32 is
  // unchanged. Two chips on each of the first two cells make up the difference.
  advise({{17, 5}, {32, 1}, {4, 2}});
  form.placementCheck();
  EXPECT_EQ(clicked(seen), (V{"repeat", "1", "cell 17", "cell 17", "cell 4", "cell 4", "spin"}))
      << "only grew: repeat, then the increases";

  seen = mouse->clicks().size();
  advise({{17, 5}, {32, 1}, {4, 2}});
  form.placementCheck();
  const V full = clicked(seen);
  // In full, the 5 on cell 17 is a single chip of 5, while cells 32 and 4 take one and two chips
  // of 1. The checks count clicks because the order of the cells within one chip value is mixed.
  EXPECT_EQ(full.front(), "5") << "after a top-up the same advice is placed in full, not repeated";
  EXPECT_EQ(std::count(full.begin(), full.end(), "repeat"), 0);
  EXPECT_EQ(std::count(full.begin(), full.end(), "cell 4"), 2);
  EXPECT_EQ(std::count(full.begin(), full.end(), "cell 17"), 1);
  EXPECT_EQ(std::count(full.begin(), full.end(), "cell 32"), 1);
  EXPECT_EQ(full.back(), "spin");
}

TEST_F(ClickerFixture, TopUpExampleOfProfile1ClicksInTheOrderTheIncreasesSwap) {
  calibrated(1);
  advise({{17, 3}});
  form.placementCheck();
  const std::size_t seen = mouse->clicks().size();
  advise({{17, 5}, {4, 2}});
  form.placementCheck();
  EXPECT_EQ(clicked(seen), (V{"repeat", "1", "cell 17", "cell 17", "cell 4", "cell 4", "spin"}));
  // An entry is the cell, the number of chips and the chip's value, so this is three chips of 1 on
  // cell 17, as before the top-up.
  EXPECT_EQ(form.betQueues._arTek_PLANE_OLD, (clicker::BetList{{17, 3, "1"}})) << "a top-up keeps the old record";
}

TEST_F(ClickerFixture, AnAmountLowerMeansAFullPlacementWithoutRepeat) {
  calibrated(2);
  advise({{17, 3}});
  form.placementCheck();
  const std::size_t seen = mouse->clicks().size();
  // Cell 17 falls from 3 to 2. A repeat followed by additions cannot lower a bet, so everything is
  // placed afresh.
  advise({{17, 2}, {4, 6}});
  form.placementCheck();
  const V second = clicked(seen);
  EXPECT_EQ(second.front(), "5");
  EXPECT_EQ(std::count(second.begin(), second.end(), "repeat"), 0);
  EXPECT_EQ(std::count(second.begin(), second.end(), "spin"), 0) << "profile 2 never clicks spin";
  EXPECT_EQ(std::count(second.begin(), second.end(), "cell 17"), 2);
  EXPECT_EQ(std::count(second.begin(), second.end(), "cell 4"), 2);  // one chip of 5, one of 1
  // The 6 on cell 4 splits into a chip of 5 and a chip of 1, giving that cell two entries. A full
  // placement replaces the old record.
  EXPECT_EQ(form.betQueues._arTek_PLANE_OLD, (clicker::BetList{{4, 1, "5"}, {4, 1, "1"}, {17, 2, "1"}}));
}

TEST_F(ClickerFixture, AdviceBelowTheSmallestChipClicksNothingAndIsRecorded) {
  calibrated(3);
  // Profile 3 has no chip as small as 1, so neither amount can be made up. The spin is still
  // marked as attempted and the busy state is cleared.
  advise({{17, 1}, {4, 1}});
  form.placementCheck();
  EXPECT_TRUE(mouse->clicks().empty());
  EXPECT_EQ(form.is_bet_OCR, 1);
  EXPECT_EQ(form.ocr_busy, 0);
}

// The ticks the timing implies for a job: the moves of the slower axis, then one per click.
int jobTicks(ScreenPoint& cursor, TAds target, int clicks, int reg) {
  const auto xs = clicker::deltaSequence(cursor.x, target.X, reg);
  const auto ys = clicker::deltaSequence(cursor.y, target.Y, reg);
  cursor = {target.X, target.Y};
  return static_cast<int>(std::max(xs.size(), ys.size())) + clicks;
}

TEST_F(ClickerFixture, AThirteenChipAdviceOnThreeCellsTakesTheTicksTheTimingImplies) {
  struct Case {
    int reg;
    // Zero means that there is no fixed figure, and the measured ticks are then compared with the
    // computed ones alone. For profile 2 each job is one move plus its clicks: chip 5 takes 2,
    // cell 32 takes 2, chip 1 takes 2, and cells 4 and 17 take 5 each, 16 in all.
    int expected;  // worked out below from the jobs
  };
  for (const Case c : {Case{2, 16}, Case{1, 0}}) {
    SCOPED_TRACE(c.reg);
    calibrated(c.reg);
    // The computation below also starts from the origin; another starting point would change the
    // number of moves in profile 1.
    mouse->setCursor({0, 0});
    advise({{4, 4}, {17, 4}, {32, 5}});  // 13 chips in the profile's unit
    const long before = form.mouseDriver.ticks;
    const auto start = rt.loop.now();
    form.placementCheck();
    const long ticks = form.mouseDriver.ticks - before;

    // The jobs as played: each chip button once (largest first), then its cells, and in profile 1
    // the closing spin. In the jumping profiles each job is one move and its clicks.
    ScreenPoint cur{0, 0};
    int want = 0;
    // No chip has this value, so the first entry counts as a change of chip and its button is
    // included.
    std::string chip = "0";
    // The list is read after the placement and in its mixed order, since the distances moved
    // depend on the order in which the cells were really visited.
    for (const clicker::TBet& e : form.betQueues._arTek_PLANE_mix) {
      if (e.cointype != chip) {
        want += jobTicks(cur, buttonAt(clicker::commandSlot(e.cointype, c.reg)), 1, c.reg);
        chip = e.cointype;
      }
      want += jobTicks(cur, form.ocr.adsPLANE[static_cast<std::size_t>(e.wNUM)], e.clBET, c.reg);
    }
    if (c.reg == 1) want += jobTicks(cur, buttonAt(7), 1, c.reg);
    if (c.expected > 0) {
      EXPECT_EQ(want, c.expected);
    }
    EXPECT_NEAR(static_cast<double>(ticks), want, 1.0) << "measured " << ticks << " driver ticks";
    EXPECT_EQ(rt.loop.now() - start, ticks * clicker::kDriverTick) << "one tick every 200 ms, none idle";
    std::printf("[ measure  ] profile %d: 13-chip advice on three cells placed in %ld driver ticks (%d implied)\n",
                c.reg, ticks, want);
    EXPECT_EQ(mouse->clicks().size(), c.reg == 1 ? 12u : 11u) << "4 + 4 + 1 cell clicks and the chip buttons";
    // Both resets are needed before the second case: the click counts start again from none, and
    // without an old record the same advice is placed in full and not as a repeat.
    mouse->clear();
    form.betQueues.clear();
  }
}

// --- What the user may do during a placement ------------------------------------------------------

TEST_F(ClickerFixture, LogoClickDuringAPlacementStopsItAfterTheJobInHand) {
  calibrated(1);
  // Order: chip 10, cell 17, chip 5, cell 32, chip 1, then cells 4 (four clicks) and 9 (three).
  advise({{4, 4}, {17, 10}, {32, 5}, {9, 3}});
  // Chip 10, cell 17, chip 5, cell 32 and chip 1 are one click each, so click 6 is the first on a
  // cell with several.
  const std::size_t trigger = 6;  // the first click of the first cell of chip 1
  std::string jobInHand;
  ScreenPoint at;
  int remaining = -1;
  mouse->state().onCall = [&](const platform::MouseCall& call) {
    // The remaining count doubles as a latch: once it is set, later releases return here and the
    // logo is clicked a single time.
    if (call.kind != MouseCallKind::LeftUp || remaining >= 0 || mouse->clicks().size() != trigger) return;
    // The name is taken now, while the positions are still those of the calibrated profile.
    jobInHand = nameAt(call.at);
    at = call.at;
    // The driver's counter still includes the click being reported, hence the 1 taken off. That
    // leaves 3 on cell 4 or 2 on cell 9.
    remaining = form.mouseDriver.kol_click - 1;
    // Posted to the loop and not called here, because this callback runs inside the driver's own
    // mouse call and the logo click goes into a calibration that waits.
    rt.loop.post([&] { rt.clickObject("KXP_logo"); });  // the user clicks the logo: profile 2
    // Profile 2's calibration waits; the user then goes round to off.
    for (int k = 0; k < 4; ++k) user.then([&] { rt.clickObject("KXP_logo"); }, 1s);
  };
  form.placementCheck();

  ASSERT_GE(remaining, 0);
  EXPECT_TRUE(jobInHand == "cell 4" || jobInHand == "cell 9") << jobInHand;
  EXPECT_GT(remaining, 0) << "the job in hand had clicks left";
  const auto points = mouse->clicks();
  ASSERT_EQ(points.size(), trigger + static_cast<std::size_t>(remaining))
      << "the job in hand finished, and nothing after it";
  // Raw points are compared, since the positions behind the names are gone by this time.
  for (std::size_t i = trigger; i < points.size(); ++i) EXPECT_EQ(points[i], at) << "click " << i;
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_EQ(form.ocr_busy, 0);
  // A placement that was cut short still counts as the attempt for its spin.
  EXPECT_EQ(form.is_bet_OCR, 1);
  EXPECT_FALSE(rt.loop.timer("TimerGO").enabled());
  rt.loop.advance(5s);
  EXPECT_EQ(mouse->clicks().size(), points.size()) << "nothing clicks once the clicker is off";
}

TEST_F(ClickerFixture, LogoClickDuringAChipClickStartsNoCellJobOnWipedPositions) {
  calibrated(2);
  advise({{17, 3}});  // chip 1, then cell 17 three times
  mouse->state().onCall = [&](const platform::MouseCall& call) {
    // The first click is the chip button. The switch comes before the job for cell 17 begins, when
    // its stored position is about to be wiped.
    if (call.kind == MouseCallKind::LeftUp && mouse->clicks().size() == 1) {
      rt.loop.post([&] { rt.clickObject("KXP_logo"); });  // profile 3 wipes the positions
      // From profile 3 it takes three more clicks, through 4 and 5, to reach off and let the outer
      // call return.
      for (int k = 0; k < 3; ++k) user.then([&] { rt.clickObject("KXP_logo"); }, 1s);
    }
  };
  form.placementCheck();
  EXPECT_EQ(mouse->clicks().size(), 1u) << "the chip's click was the job in hand";
  EXPECT_EQ(form.reg_OCR, 0);
}

TEST_F(ClickerFixture, ClosingTheWindowDuringAPlacementClicksNothingMore) {
  calibrated(2);
  advise({{4, 4}, {17, 4}, {32, 5}});
  // The whole placement would take 16 ticks of 200 ms, or 3.2 s. Closing after 1.1 s falls after
  // the first clicks and well before the eleventh.
  user.then([&] { rt.loop.requestClose(); }, 1100ms);
  EXPECT_THROW(form.placementCheck(), scene::LoopClosed);
  const std::size_t total = mouse->clicks().size();
  EXPECT_LT(total, 11u) << "stopped partway";
  EXPECT_GT(total, 0u);
  EXPECT_EQ(form.ocr_busy, 0);
  EXPECT_EQ(form.reg_OCR, 0);
  EXPECT_FALSE(rt.loop.timer("TimerGO").enabled());
  EXPECT_THROW(rt.loop.advance(5s), scene::LoopClosed);
  EXPECT_EQ(mouse->clicks().size(), total);
}

TEST_F(ClickerFixture, SpinsAndViewsDuringAPlacementDoNotStartASecondOne) {
  calibrated(2);
  advise({{4, 4}, {17, 4}, {32, 5}});
  // At 250 ms apart these four clicks are over in about a second, within the 3.2 s that the
  // placement takes. The second one enters a spin, so the history grows while chips are being
  // placed.
  user.click("btnSpins");
  user.click("pln8");
  user.click("btnBankroll");
  user.click("btnAtoms");
  form.placementCheck();
  // Eight chips of 1, one chip of 5 and the two chip buttons make 11 clicks.
  EXPECT_EQ(clicked().size(), 11u) << "the running placement finished, alone";
  EXPECT_EQ(form.engine.ar_Stat.size(), 2u);
  EXPECT_EQ(form.is_bet_OCR, 2) << "the spin entered meanwhile counts as attempted";
  EXPECT_EQ(form.ocr_busy, 0);
}

TEST_F(ClickerFixture, UndoAndReentryDoNotPlaceTheSameHistoryLengthTwice) {
  calibrated(2);
  advise({{17, 3}});
  form.placementCheck();
  const std::size_t seen = mouse->clicks().size();
  form.engine.ar_Stat.pop_back();  // undo
  // The new number differs but the length is 1 again, equal to the recorded one, and the length is
  // what decides.
  form.engine.ar_Stat.push_back(9);  // and a spin again: back to the recorded length
  form.placementCheck();
  EXPECT_EQ(mouse->clicks().size(), seen);
}

TEST_F(ClickerFixture, SpinEntryDrivesAPlacementThroughTheBetsView) {
  calibrated(2);
  rt.clickObject("btnSpins");
  const int spins[] = {17, 5, 32, 0, 11, 26, 3, 35, 12, 28, 7, 29, 18, 22, 9, 31, 14, 20, 1, 33};
  for (int n : spins) {
    // Number cells are clicked from the spins view, so the test goes back to it whenever an entry
    // has left another view open.
    if (form.botMainMenu != 1) rt.clickObject("btnSpins");
    rt.clickObject("pln" + std::to_string(n));
    // Stopping at the first placement keeps the clicks and the recorded bets to that one alone,
    // and with no earlier record it is a full one.
    if (form.is_bet_OCR > 0) break;
  }
  // This has to be fatal: with no placement both counts below would be zero and the comparison
  // would pass without testing anything.
  ASSERT_GT(form.is_bet_OCR, 0) << "some spin produced advice and a placement";
  EXPECT_EQ(form.is_bet_OCR, static_cast<int>(form.engine.ar_Stat.size()));
  int chips = 0;
  for (const auto& e : form.betQueues._arTek_PLANE_OLD) chips += e.clBET;
  int cells = 0;
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
  // Chip buttons and controls are left out of the count.
  for (const std::string& name : clicked()) cells += name.rfind("cell ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(cells, chips) << "one cell click per chip of the advice";
  EXPECT_EQ(form.ocr_busy, 0);
}

}  // namespace
}  // namespace korvex::app
