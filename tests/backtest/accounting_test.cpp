// The accounting of a back-test: the worked 4x4 session's stakes and credits, agreement with the
// engine's own overall credit on random sessions, the figures of a results list, and the atom list.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "backtest/figures.h"
#include "backtest/session_play.h"

namespace korvex::backtest {
namespace {

TEST(Accounting, TheWorkedFourByFourSessionStakesEightChipsAndEndsAtMinusEight) {
  PlayOptions only4x4;
  only4x4.atoms = atomsFromList("4x4");
  std::vector<int> engineCredit;
  const auto results = playSession({17, 5, 17, 34, 2, 34, 25, 17}, only4x4, &engineCredit);
  ASSERT_EQ(results.size(), 8u);
  // The advice after the sixth spin (34: 3, 17: 5) is the only one placed; the seventh spin, 25,
  // loses it; the advice after the eighth (13 chips) waits for a ninth spin.
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(results[k], (SpinResult{k == 6 ? 8 : 0, 0})) << k;
  EXPECT_EQ(engineCredit[5], -8) << "the program's overall credit after the sixth spin";
  EXPECT_EQ(engineCredit[7], -21) << "and after the eighth, its 13 new chips down";
  const SessionFigures f = figuresOf(results);
  EXPECT_EQ(f.finalCredit(), -8);
  EXPECT_EQ(f.betsPlaced, 1);
  EXPECT_EQ(f.hits, 0);
  EXPECT_EQ(f.maxDrawdown, 8);
}

TEST(Accounting, CreditFollowsTheEnginesOverallCreditSpinBySpin) {
  std::mt19937 rng(11);
  for (const char* atoms : {"4x4,Comb,Mirror,S-Hot,G-17,DCold", "Net,Math-2,Pre-clos,Signatur", "S-Hot"}) {
    PlayOptions o;
    o.atoms = atomsFromList(atoms);
    o.angry = rng() % 2 == 0;
    std::vector<int> spins(300);
    for (int& s : spins) s = static_cast<int>(rng() % 37);
    std::vector<int> engineCredit;
    const auto results = playSession(spins, o, &engineCredit);
    const auto curve = creditCurve(results);
    // The engine's credit after a spin has the next advice deducted already.
    for (std::size_t k = 0; k + 1 < spins.size(); ++k) {
      ASSERT_EQ(curve[k] - results[k + 1].staked, engineCredit[k]) << atoms << " at spin " << k + 1;
    }
  }
}

TEST(Accounting, FollowingOnlyGivesWhatTheEngineWithItsSavedStatesGives) {
  struct Case {
    const char* atoms;
    bool expert;
    bool angry;
    int stopWin;
  };
  // Slots 1..3 left out: the program's Init_AtomsTMP writes their always-bet flags into the records.
  const Case cases[] = {{"4x4,G-17,DCold", false, false, 2},
                        {"4x4,Comb,Mirror,S-Hot,Net,G-17,Math-2,Pre-clos,Signatur,DCold", false, true, 4},
                        {"Net,Math-2", true, false, 10},
                        {"4x4,Comb,S-Hot,Pre-clos", true, true, 2}};
  std::mt19937 rng(23);
  for (const Case& c : cases) {
    std::vector<int> spins(400);
    for (int& s : spins) s = static_cast<int>(rng() % 37);
    PlayOptions o;
    o.atoms = atomsFromList(c.atoms);
    o.expert = c.expert;
    o.angry = c.angry;
    o.stopWin = c.stopWin;
    std::vector<int> followed;
    std::vector<int> kept;
    const auto fast = playSession(spins, o, &followed);
    o.followOnly = false;
    const auto reference = playSession(spins, o, &kept);
    EXPECT_EQ(fast, reference) << c.atoms << (c.expert ? " expert" : "");
    EXPECT_EQ(followed, kept) << c.atoms << (c.expert ? " expert" : "");
  }
}

TEST(Accounting, FiguresOfAResultsList) {
  const std::vector<SpinResult> results{{0, 0}, {10, 0}, {10, 72}, {5, 0}, {20, 0}, {0, 0}, {4, 36}};
  const SessionFigures f = figuresOf(results);
  EXPECT_EQ(f.spins, 7);
  EXPECT_EQ(f.betsPlaced, 5);
  EXPECT_EQ(f.hits, 2);
  EXPECT_EQ(f.staked, 49);
  EXPECT_EQ(f.finalCredit(), 59);
  EXPECT_EQ(f.minCredit, -10);
  EXPECT_EQ(f.maxCredit, 59);
  EXPECT_EQ(f.maxDrawdown, 25) << "from 52 down to 27";
  EXPECT_DOUBLE_EQ(f.hitRate(), 0.4);
  EXPECT_EQ(creditCurve(results), (std::vector<std::int64_t>{0, -10, 52, 47, 27, 27, 59}));
}

// The slots an atom list names, as ten flags.
IntList slots(std::initializer_list<int> chosen) {
  IntList flags(cAtoms_click, 0);
  for (const int s : chosen) flags[static_cast<std::size_t>(s)] = 1;
  return flags;
}

TEST(Accounting, AtomsAreNamedAndNumberedAsTheirTilesShowThem) {
  struct Case {
    const char* list;
    IntList atoms;
  };
  const Case cases[] = {
      {"4x4,G-17,10", slots({0, 5, 9})},
      {"Signatur,,1", slots({0, 8})},
      {"SHot", slots({3})},
      {"S-Hot", slots({3})},
      {"shot", slots({3})},
      {"S-HOT", slots({3})},
      {"4", slots({3})},
      {"dcold, PRE-CLOS ,math-2", slots({6, 7, 9})},
      {"1,2,3,4,5,6,7,8,9,10", slots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
      {"mirror,3", slots({2})},
  };
  for (const Case& c : cases) EXPECT_EQ(atomsFromList(c.list), c.atoms) << c.list;
  // Each tile's name and number name the same slot, the one the tile stands for.
  for (std::size_t i = 0; i < kAtomTileNames.size(); ++i) {
    EXPECT_EQ(atomsFromList(kAtomTileNames[i]), slots({static_cast<int>(i)})) << kAtomTileNames[i];
    EXPECT_EQ(atomsFromList(std::to_string(i + 1)), slots({static_cast<int>(i)})) << i + 1;
  }
}

TEST(Accounting, AtomListsThatNameNoTileAreRefusedSayingWhy) {
  struct Case {
    std::string list;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"", "no atom chosen"},
      {" , ", "no atom chosen"},
      {"0", "atom 0: atoms are numbered 1 to 10 as on the dashboard's tiles (4x4 is 1, DCold is 10)"},
      {"4x4,0", "atom 0: atoms are numbered 1 to 10"},
      {"11",
       "unknown atom \"11\" (names as on the dashboard's tiles: 4x4, Comb, Mirror, SHot, Net, G-17, "
       "Math-2, Pre-clos, Signatur, DCold; or their numbers 1 to 10)"},
      {"-1", "unknown atom \"-1\""},
      {"4x5", "unknown atom \"4x5\""},
      {"G17", "unknown atom \"G17\""},
      {"S Hot", "unknown atom \"S Hot\""},
      {"4x4;Comb", "unknown atom \"4x4;Comb\""},
      {"Comb,\x1b[2J\xff", "unknown atom \"\\x1B[2J\\xFF\""},
  };
  for (const Case& c : cases) {
    try {
      atomsFromList(c.list);
      ADD_FAILURE() << "accepted: " << c.list;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.says, 0), 0u) << c.list << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace korvex::backtest
