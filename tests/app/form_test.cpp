// Scenario tests of the headless program on the virtual clock: start-up, view gates, spin entry,
// undo, new game, the status row, the driver and the expert review, nested input, the mascot.
#include <functional>
#include <set>

#include "app/layout.h"
#include "form_fixture.h"

namespace korvex::app {
namespace {

using testing::FormFixture;
using namespace std::chrono_literals;

TEST_F(FormFixture, StartsOnTheDashboardWithSixAtomsAndAFreshSessionId) {
  EXPECT_EQ(form.botMainMenu, 4);
  EXPECT_EQ(form.max_page, 2);
  EXPECT_TRUE(obj("btnRight").visible);
  // The ones at indices 0 to 3, 5 and 9 are the six atoms. On page 1 tile plnModN stands for index
  // N - 1, so plnMod11 below is slot 10, which holds no atom and wears the padlock.
  EXPECT_EQ(form.engine.ar_AtomsTMP, (IntList{1, 1, 1, 1, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(form.id_session.size(), 20u);
  // The allowed characters leave out the digit 0; npos means that nothing outside the list occurs.
  EXPECT_EQ(form.id_session.find_first_not_of(
                "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
  EXPECT_EQ(form.send_stat, 10);
  EXPECT_EQ(form.engine.flag_StopWin, 2);
  EXPECT_EQ(form.messageLine(), "Modular Betting and Bankroll Analysis system");
  EXPECT_EQ(obj("plnMod11").material, "matModOFF");
  EXPECT_EQ(obj("plnMod11title").material, "matModLock");
}

// Clicks reach a cell in two ways here: by name through clickObject, which passes over what covers
// the cell, and by window position through the hit test, as a user's click does. The handler's own
// view check is what stops the first kind.
TEST_F(FormFixture, ANumberCellCountsOnlyInTheSpinsViewAndWhereTheUserSeesIt) {
  EXPECT_TRUE(click("pln17"));  // delivered to the handler, which ignores it outside the spins view
  EXPECT_TRUE(form.engine.ar_Stat.empty());

  click("btnSpins");
  settle();
  // Taken once the views have stopped moving, then used again after the dashboard has covered the
  // spot and gone.
  const auto q = rt.windowPointOf("pln17");
  EXPECT_EQ(rt.hitTest(q.x, q.y), "pln17");
  click("btnAtoms");
  settle();
  EXPECT_NE(rt.hitTest(q.x, q.y), "pln17") << "the dashboard stands there now";
  click("btnSpins");
  settle();
  rt.click(q.x, q.y);
  EXPECT_EQ(form.engine.ar_Stat, IntList{17});
  // Read before the clock moves, so the cell still has its pressed size; the second that settle
  // adds brings it back to 0.03.
  EXPECT_NEAR(obj("pln17").scale.x, 0.033f, 1e-6) << "pressed";
  settle();
  EXPECT_NEAR(obj("pln17").scale.x, 0.03f, 1e-6) << "settled back";
  EXPECT_EQ(form.messageLine(), "Spin #2  \xE2\x8C\x9B  No bets, enter next spin...  ");
}

// Each gate is closed alone while the dashboard, view 4, stays active, then opened again before
// the next one. The last click passes with all gates open, which shows that the earlier refusals
// came from the gates and not from dead buttons.
TEST_F(FormFixture, TabGatesRefuseTheActiveViewABusyReportAndAFailedVersionCheck) {
  click("btnAtoms");
  EXPECT_EQ(form.botMainMenu, 4);
  form.busy_bot = 1;
  click("btnSpins");
  EXPECT_EQ(form.botMainMenu, 4);
  form.busy_bot = 0;
  form.true_bot = 0;
  for (const char* tab : {"btnSpins", "btnBets", "btnBankroll"}) click(tab);
  EXPECT_EQ(form.botMainMenu, 4);
  form.true_bot = 1;
  click("btnBankroll");
  EXPECT_EQ(form.botMainMenu, 3);
  settle();
  // The opened table rests at height 4.3 and the one left behind at 10, while the active tab is
  // drawn larger than the others.
  EXPECT_NEAR(obj("tableBankroll").position.y, 4.3f, 1e-5);
  EXPECT_NEAR(obj("tableAtoms").position.y, 10.0f, 1e-5);
  EXPECT_NEAR(obj("btnBankroll").scale.x, 4.65f, 1e-5);
  EXPECT_NEAR(obj("btnAtoms").scale.x, 4.05f, 1e-5);
  EXPECT_DOUBLE_EQ(form.bot_fly_center, 2.2);
}

// The first spin goes to slot 10 and each later one to the slot on its left, until ten are filled.
// From then on the newest stands in slot 1 and the oldest drops out. After twelve spins slot k
// shows spin 13 - k, so slot 10 holds the third spin, 32, and slot 4 the ninth, 10.
TEST_F(FormFixture, StatusRowFillsFromTheRightThenScrolls) {
  for (int n : {5, 0, 32}) spin(n);
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(obj("txtStat" + std::to_string(k)).text, "") << k;
  struct Slot {
    int k;
    const char* text;
    const char* material;
    float scaleX;
  };
  // The width follows the text: two digits get 1.0, a single digit 0.5, and the narrow "1" checked
  // at the end 0.3.
  for (const Slot& s : {Slot{8, "32", "matRed", 1.0f}, Slot{9, "0", "matZerro", 0.5f}, Slot{10, "5", "matRed", 0.5f}}) {
    const auto& t = obj("txtStat" + std::to_string(s.k));
    EXPECT_EQ(t.text, s.text);
    EXPECT_EQ(t.material, s.material);
    EXPECT_FLOAT_EQ(t.scale.x, s.scaleX);
  }
  for (int n : {1, 2, 4, 6, 8, 10, 11, 13, 14}) spin(n);  // twelve spins in all
  EXPECT_EQ(obj("txtStat1").text, "14");
  EXPECT_EQ(obj("txtStat1").material, "matRed");
  EXPECT_EQ(obj("txtStat10").text, "32");
  EXPECT_EQ(obj("txtStat4").text, "10");
  EXPECT_EQ(obj("txtStat4").material, "matBlack");
  EXPECT_EQ(obj("txtStat9").text, "1");
  EXPECT_FLOAT_EQ(obj("txtStat9").scale.x, 0.3f);
}

// Each spin stores the selection it was played with as a row of ar_AtomsBestComb, and undo brings
// back the row of the spin that is then last. Tile 7 is index 6, so only the third row has a one
// there, and removing that spin must switch the atom off again.
TEST_F(FormFixture, UndoRestoresThePreviousSpinsSelectionAndEmptiesAtTheEnd) {
  spin(17);
  spin(5);
  click("btnAtoms");
  click("plnMod7title");  // Math-2 on for the next spin
  spin(12);
  ASSERT_EQ(form.engine.ar_AtomsBestComb.size(), 3u);
  EXPECT_EQ(form.engine.ar_AtomsBestComb[2][6], 1);
  EXPECT_EQ(form.engine.ar_AtomsBestComb[1][6], 0);

  click("btnDel");
  EXPECT_EQ(form.engine.ar_Stat, (IntList{17, 5}));
  EXPECT_EQ(form.engine.ar_AtomsBestComb.size(), 2u);
  EXPECT_FALSE(form.engine.Atoms[6].ready) << "the selection of the new last spin is back";

  click("btnDel");
  click("btnDel");
  EXPECT_TRUE(form.engine.ar_Stat.empty());
  EXPECT_TRUE(form.engine.ar_AtomsBestComb.empty());
  EXPECT_FALSE(obj("btnDel").visible);
  EXPECT_EQ(form.engine.Bets_OVERALL.WL.length(), 0);
  // clickObject returns false for a hidden object. For a visible cell whose handler ignores the
  // click it returns true, as the number cell test shows.
  EXPECT_FALSE(click("btnDel")) << "hidden: gets no click";
}

TEST_F(FormFixture, NewGameStartsAFreshSessionAndKeepsTheSwitches) {
  click("btnSpins");
  // With no spins entered the button leaves even the message line alone, so the start-up text is
  // still there.
  click("btnNext");
  EXPECT_EQ(form.messageLine(), "Modular Betting and Bankroll Analysis system") << "nothing to restart";
  const std::string firstId = form.id_session;
  click("btnAtoms");
  click("plnMod5title");  // Net on
  for (int n : {17, 5, 17, 34}) spin(n);
  // The spins may have led to advice and so to the bets view; the new game is started from the
  // spins view.
  click("btnSpins");
  click("btnNext");
  EXPECT_TRUE(form.engine.ar_Stat.empty());
  EXPECT_TRUE(form.engine.ar_AtomsBestComb.empty());
  EXPECT_NE(form.id_session, firstId);
  EXPECT_EQ(form.send_stat, 0);
  EXPECT_EQ(form.true_bot, 1);
  EXPECT_EQ(form.messageLine(), "\xE2\x9C\xAA New game! Enter first spin...");
  EXPECT_TRUE(form.engine.Atoms[4].ready) << "the selection carries over";
  EXPECT_EQ(form.engine.Bets_OVERALL.credit, 0);
  spin(9);
  // The switch set before the new game must reach the row stored for its first spin, not just the
  // atom's ready flag.
  EXPECT_EQ(form.engine.ar_AtomsBestComb.back()[4], 1);
}

// Four hundred fair draws would miss at least one of the 37 numbers about once in 1,500 runs,
// since 37 × (36/37)^400 is roughly 0.0006. Lowering the count raises that quickly.
TEST_F(FormFixture, RandomSpinDrawsEveryNumberIncluding36) {
  click("btnSpins");
  std::set<int> seen;
  for (int i = 0; i < 400; ++i) {
    click("btnAdd");
    // Advice after a draw can open the bets view, so the spins view is brought back before the
    // next draw.
    if (form.botMainMenu != 1) click("btnSpins");
  }
  for (int n : form.engine.ar_Stat) {
    ASSERT_GE(n, 0);
    ASSERT_LE(n, 36);
    seen.insert(n);
  }
  EXPECT_EQ(form.engine.ar_Stat.size(), 400u);
  EXPECT_EQ(seen.size(), 37u);
}

TEST_F(FormFixture, AdviceOpensTheBetsViewAndItsMessage) {
  click("btnAtoms");
  // These are the tiles of indices 1, 2, 3, 5 and 9, the atoms on at start apart from index 0. One
  // click each switches them off and leaves a single atom, so the advice checked below comes from
  // it alone.
  for (const char* tile : {"plnMod2title", "plnMod3title", "plnMod4title", "plnMod6title", "plnMod10title"}) click(tile);
  ASSERT_EQ(form.engine.ar_AtomsTMP, (IntList{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (int n : {17, 5, 17, 34, 2, 34, 25, 17}) spin(n);
  EXPECT_EQ(form.botMainMenu, 2);
  // The message counts the coming spin, hence #9 after eight.
  EXPECT_EQ(form.messageLine(), "Spin #9  \xF0\x9F\x92\xB2 Place your bets - 13 chips.  ");
  EXPECT_DOUBLE_EQ(form.bot_fly_center, -3.7);
  EXPECT_EQ(form.engine.ar_AtomsBestComb.size(), 8u);
  click("pln9");  // ignored in the bets view
  EXPECT_EQ(form.engine.ar_Stat.size(), 8u);
}

// Opening the bets view runs a pending recalculation; when it finds no bets the spins view opens,
// and it must stay the active view so the next number is taken.
TEST_F(FormFixture, BetsTabWhoseRecalculationFindsNoBetsLeavesTheSpinsViewUsable) {
  click("btnAtoms");
  for (const char* tile : {"plnMod2title", "plnMod3title", "plnMod4title", "plnMod6title", "plnMod10title"}) click(tile);
  for (int n : {17, 5, 17, 34, 2, 34}) spin(n);
  // The case needs advice to be standing; without it there would be no bets for the recalculation
  // to take away.
  ASSERT_EQ(form.botMainMenu, 2);
  click("btnAtoms");
  // Switching the last atom off on the dashboard does not open another view. The bets are worked
  // out again by the click on the bets tab that follows.
  click("plnMod1title");  // 4x4 off: nothing left to bet
  click("btnBets");
  EXPECT_EQ(form.botMainMenu, 1);
  EXPECT_DOUBLE_EQ(form.bot_fly_center, -7.5);
  click("pln9");
  EXPECT_EQ(form.engine.ar_Stat.size(), 7u);
}

// Compares the form's review with the same search run on a separate engine. Both must agree on the
// starting selection, the order of the trials and the rule for ties, because a different choice at
// one step changes what the later steps build on.
TEST_F(FormFixture, ExpertReviewChoosesGreedilyAndStoresTheRowOfTheNewestSpin) {
  const IntList spins{3, 26, 0, 32, 15, 19, 4, 21, 2, 25, 17, 34, 6, 27, 13, 36};
  // The last number is held back, so that expert mode is on when it arrives and the review covers
  // all sixteen spins.
  for (std::size_t i = 0; i + 1 < spins.size(); ++i) spin(spins[i]);
  click("btnAtoms");
  click("btnRight");
  click("plnMod11title");  // Expert on
  ASSERT_TRUE(form.engine.fl_Expert);
  spin(spins.back());

  // The same greedy choice, made by hand on a copy of the engine.
  Engine e;
  e.ar_Stat = form.engine.ar_Stat;
  // Indices 1 to 3 are on from the start and are never tried without; the loop below offers the
  // other seven in ascending order.
  IntList trial{0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  e.ar_AtomsTMP = trial;
  e.processCALC(0);
  int best = e.Bets_OVERALL.credit;
  for (std::size_t j : {0u, 4u, 5u, 6u, 7u, 8u, 9u}) {
    // Each trial starts from what has been accepted so far, so a rejected atom leaves no trace in
    // the next one.
    e.ar_AtomsTMP = trial;
    e.ar_AtomsTMP[j] = 1;
    e.processCALC(0);
    // A tie keeps the atom: with a best credit of 40, another 40 is accepted and 39 is not. Using
    // > instead would give a different selection.
    if (e.Bets_OVERALL.credit >= best) {
      best = e.Bets_OVERALL.credit;
      trial[j] = 1;
    }
  }
  ASSERT_EQ(form.engine.ar_AtomsBestComb.size(), spins.size());
  EXPECT_EQ(form.engine.ar_AtomsBestComb.back(), trial);
  EXPECT_EQ(form.flag_podbor, 0);
  // The review was switched on from page 2 and leaves the dashboard on page 1.
  EXPECT_EQ(form.Atoms_page, 1);

  // An input that adds no spin reviews again but keeps one row per spin.
  click("btnBankroll");
  // The clicks on the bets view and its switch calculate again over the same sixteen spins, so the
  // newest row must be replaced and not followed by another.
  click("btnBets");
  click("btnAngry");
  EXPECT_EQ(form.engine.ar_AtomsBestComb.size(), spins.size());
}

// The clicks have to land inside the review, which runs within the single call spin(19). They are
// queued beforehand, and the event loop delivers them while the review lets it run.
TEST_F(FormFixture, TabClicksDuringAnExpertReviewAreDropped) {
  for (int n : {3, 26, 0, 32, 15}) spin(n);
  click("btnAtoms");
  click("btnRight");
  click("plnMod11title");
  click("btnSpins");
  int clicksDuringReview = 0;
  // Each tab click waits in the event queue until the review is under way, then clicks.
  std::function<void(const char*, int)> clickDuringReview = [&](const char* tab, int tries) {
    if (form.flag_podbor != 1) {
      // Posts itself again while flag_podbor is not 1, up to 200 times, so a review that never
      // starts cannot keep the queue busy for ever. The tab and the counter are captured by value
      // because both parameters are gone once this call returns.
      if (tries > 0) rt.loop.post([&, tab, tries] { clickDuringReview(tab, tries - 1); });
      return;
    }
    const int before = form.botMainMenu;
    click(tab);
    EXPECT_EQ(form.botMainMenu, before) << tab;
    EXPECT_EQ(form.flag_podbor, 1) << "the review goes on";
    ++clicksDuringReview;
  };
  for (const char* tab : {"btnBets", "btnBankroll", "btnSpins"}) clickDuringReview(tab, 200);
  spin(19);
  // Without this count the test could pass with no click made, since the expectations above run
  // only when a review is met.
  EXPECT_EQ(clicksDuringReview, 3);
  EXPECT_EQ(form.flag_podbor, 0);
  EXPECT_EQ(form.engine.ar_AtomsBestComb.size(), 6u);
}

// The posted click runs before the click on 30 has returned. The outer number must already be
// recorded by then, or the order would be 8, 30, and each of the two must still store one row.
TEST_F(FormFixture, ANumberClickNestedInAnotherInputIsRecordedWithItsOwnRow) {
  click("btnSpins");
  rt.loop.post([this] { click("pln8"); });  // runs inside the next click's status refresh
  click("pln30");
  EXPECT_EQ(form.engine.ar_Stat, (IntList{30, 8}));
  EXPECT_EQ(form.engine.ar_AtomsBestComb.size(), 2u);
  EXPECT_EQ(obj("txtStat9").text, "8");
  EXPECT_EQ(obj("txtStat10").text, "30");
}

// The stop-win buttons work as a group and the angry button as a toggle: a second click on btnSW4
// leaves it on, while a second click on btnAngry switches it off. In the material names the ending
// _2 marks the on state and _1 the off state.
TEST_F(FormFixture, SwitchesToggleAndRecalculate) {
  for (int n : {17, 5, 17, 34}) spin(n);
  click("btnBankroll");
  click("btnSW4");
  EXPECT_EQ(form.engine.flag_StopWin, 4);
  EXPECT_EQ(obj("btnSW4").material, "matSW4_2");
  EXPECT_EQ(obj("btnSW2").material, "matSW2_1");
  EXPECT_EQ(form.engine.Bets_OVERALL.stop_global_win, 3000);
  click("btnSW4");
  EXPECT_EQ(obj("btnSW4").material, "matSW4_2");
  EXPECT_EQ(obj("btnSW10").material, "matSW10_1");
  click("btnBets");
  click("btnAngry");
  EXPECT_EQ(form.engine.flag_Angry, 1);
  EXPECT_EQ(obj("btnAngry").material, "matAnger_2");
  click("btnAngry");
  EXPECT_EQ(form.engine.flag_Angry, 0);
  EXPECT_EQ(obj("btnAngry").material, "matAnger_1");
}

// A tile's meaning depends on the page. On page 2 tiles 9 to 12 are switches, with tile 11 for
// expert mode, but on page 1 tile 11 is the padlocked slot 10, whose click must change nothing.
TEST_F(FormFixture, DashboardPagesSwitchesAndDebugMode) {
  click("btnRight");
  EXPECT_EQ(form.Atoms_page, 2);
  EXPECT_FALSE(obj("btnRight").visible);
  EXPECT_TRUE(obj("btnLeft").visible);
  EXPECT_TRUE(obj("plnMod9").visible) << "the Look before clicking switch, on at start";
  EXPECT_EQ(obj("plnMod9").material, "matModON");
  EXPECT_EQ(obj("plnMod9title").material, "matLookOn");
  EXPECT_TRUE(obj("plnMod10").visible) << "the Read results switch, beside Expert and debug";
  EXPECT_EQ(obj("plnMod10title").material, "matReadOff");
  EXPECT_EQ(obj("plnMod11title").material, "matExpOff");
  click("plnMod12title");
  EXPECT_TRUE(form.debugmode);
  EXPECT_TRUE(obj("txtDebug").visible);
  // The debug text takes the place of txtModuler, so the two are not shown together.
  EXPECT_FALSE(obj("txtModuler").visible);
  EXPECT_EQ(obj("plnMod12").material, "matModON");
  click("plnMod11title");
  EXPECT_TRUE(form.engine.fl_Expert);
  click("plnMod1title");  // a padlock on the last page switches expert mode off
  EXPECT_FALSE(form.engine.fl_Expert);
  click("btnLeft");
  EXPECT_EQ(form.Atoms_page, 1);
  click("plnMod11title");  // padlocked slot 10 on page 1
  EXPECT_FALSE(form.engine.Atoms[10].ready);
  EXPECT_EQ(obj("plnMod11").material, "matModOFF");
}

// The engine writes debuginfo whether or not debug mode is on; the mode decides only whether the
// panel receives it. Switching it on copies nothing, so the text appears with the next
// calculation, here the third spin.
TEST_F(FormFixture, DebugPanelShowsTheCalculationTextOnlyInDebugMode) {
  spin(17);
  spin(5);
  EXPECT_FALSE(form.engine.debuginfo.empty());
  EXPECT_EQ(obj("txtDebug").text, "") << "debug mode off";
  click("btnAtoms");
  click("btnRight");
  click("plnMod12title");
  EXPECT_EQ(obj("txtDebug").text, "") << "old text is not shown on switching on";
  spin(9);
  EXPECT_EQ(obj("txtDebug").text, form.engine.debuginfo);
  // Six bytes are compared: the symbol takes three in UTF-8 and "x2 " the other three.
  EXPECT_EQ(obj("txtDebug").text.substr(0, 6), "\xE2\x9D\xA4x2 ") << "the summary line of several atoms";
}

TEST_F(FormFixture, TheLogoShowsItsOwnPictureUntilTheWindowSwitchesTheClickerOff) {
  EXPECT_EQ(obj("KXP_logo").bitmap, kLogoStartPicture);
  // If the start picture were the switched-off one, the check after closing would prove nothing.
  EXPECT_NE(obj("KXP_logo").bitmap, "ItemKX:0");
  spin(17);
  EXPECT_EQ(obj("KXP_logo").bitmap, kLogoStartPicture) << "using the program leaves it alone";
  form.Form3DClose();
  EXPECT_EQ(obj("KXP_logo").bitmap, "ItemKX:0") << "closing switches the clicker off";
}

// Time moves only through settle, so both flights are over before the first sample. Eight samples
// a second apart must then lie in the box of the spins view, whose left edge is -7.5, the same
// value bot_fly_center takes there.
TEST_F(FormFixture, MascotWandersNearTheActiveTabOnTheVirtualClock) {
  settle(3000ms);  // the entrance flight is over
  EXPECT_FALSE(form.bot_fly_animation_enabled);
  click("btnSpins");
  settle(2500ms);  // the first flight towards the new box is over
  for (int i = 0; i < 8; ++i) {
    settle(1000ms);
    const auto& bot = obj("imgBot");
    EXPECT_GE(bot.position.x, -7.5f - 1e-4f);
    // The box is 8/3 wide, so x may reach about -4.83; the 1e-4 allows for float rounding at the
    // edges.
    EXPECT_LE(bot.position.x, -7.5f + 8.0f / 3 + 1e-4f);
    EXPECT_GE(bot.position.y, -5.2f - 1e-4f);
    EXPECT_LE(bot.position.y, -4.7f + 1e-4f);
  }
}

}  // namespace
}  // namespace korvex::app
