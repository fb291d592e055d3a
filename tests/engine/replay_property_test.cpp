// Random histories, selections and switches: the replay is deterministic, never stakes a negative
// amount, and the overall credit is exactly what its advice won minus what it staked.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "fixtures.h"

namespace korvex {
namespace {

struct RandomSession {
  IntList spins;
  std::vector<IntList> rows;
  int stopWin;
  int angry;
  bool expert;
};

RandomSession randomSession(std::mt19937& rng, int length) {
  RandomSession r;
  const int stopWins[] = {2, 4, 10};
  r.stopWin = stopWins[rng() % 3];
  r.angry = static_cast<int>(rng() % 2);
  r.expert = rng() % 2 == 1;
  IntList row(cAtoms_click);
  for (int i = 0; i < length; ++i) {
    // Mostly valid spins, with a few values a corrupted history could hold.
    r.spins.push_back(rng() % 50 == 0 ? static_cast<int>(rng() % 200) - 100 : static_cast<int>(rng() % 37));
    if (i == 0 || rng() % 8 == 0) {
      row.resize(rng() % 20 == 0 ? rng() % 12 : cAtoms_click);  // now and then a malformed row
      for (int& f : row) f = rng() % 3 == 0 ? 0 : 1;
    }
    r.rows.push_back(row);
  }
  return r;
}

void load(Engine& e, const RandomSession& r, std::size_t spins) {
  e.ar_Stat.assign(r.spins.begin(), r.spins.begin() + static_cast<long>(spins));
  e.ar_AtomsBestComb.assign(r.rows.begin(), r.rows.begin() + static_cast<long>(spins));
  e.flag_StopWin = r.stopWin;
  e.flag_Angry = r.angry;
  e.fl_Expert = r.expert;
}

TEST(ReplayProperty, DeterministicNonNegativeAndTheCreditAddsUp) {
  std::mt19937 rng(20261212);
  for (int round = 0; round < 24; ++round) {
    const RandomSession r = randomSession(rng, 40 + static_cast<int>(rng() % 120));
    long long won = 0;
    long long staked = 0;
    MoneyArray previous{};
    Engine e;
    for (std::size_t k = 1; k <= r.spins.size(); ++k) {
      load(e, r, k);
      e.processCALC(1);
      const int spin = e.ar_Stat[k - 1];
      ASSERT_GE(spin, 0);
      ASSERT_LE(spin, 36);
      EXPECT_EQ(e.tekWinOverall, 36 * previous[static_cast<std::size_t>(spin)])
          << "round " << round << " spin " << k;
      won += e.tekWinOverall;
      for (int i = 0; i < kNumbers; ++i) {
        const int chips = e.Bets_OVERALL.bet_money_ar[static_cast<std::size_t>(i)];
        ASSERT_GE(chips, 0);
        ASSERT_EQ(chips > 0, std::find(e.Bets_OVERALL.bet_nums_ar.begin(), e.Bets_OVERALL.bet_nums_ar.end(),
                                       i) != e.Bets_OVERALL.bet_nums_ar.end());
        staked += chips;
      }
      if (r.angry == 1) {
        EXPECT_LE(e.Bets_OVERALL.bet_nums_ar.size(), 3u);
      }
      for (int t = 0; t < cAtoms_click; ++t) {
        for (int chips : e.Atom_DB[static_cast<std::size_t>(t)].bet_money_ar) ASSERT_GE(chips, 0);
      }
      const std::string& kill = e.ch_kill;
      EXPECT_TRUE(kill == " " || kill == "\xE2\x98\xA0 " || kill == "\xE2\x9D\xA4\xEF\xB8\x8F" ||
                  kill == "\xE2\x9D\xA4 ");
      previous = e.Bets_OVERALL.bet_money_ar;
    }
    EXPECT_EQ(e.Bets_OVERALL.credit, won - staked) << "round " << round;

    Engine again;
    load(again, r, r.spins.size());
    again.processCALC(1);
    EXPECT_EQ(again.Bets_OVERALL.bet_money_ar, e.Bets_OVERALL.bet_money_ar);
    EXPECT_EQ(again.Bets_OVERALL.dynamics_ar, e.Bets_OVERALL.dynamics_ar);
    EXPECT_EQ(again.Bets_OVERALL.WL.text(0), e.Bets_OVERALL.WL.text(0));
    EXPECT_EQ(again.debuginfo, e.debuginfo);
    EXPECT_EQ(again.top_3Atoms, e.top_3Atoms);
    for (int t = 0; t < cAtoms_click; ++t) {
      EXPECT_EQ(again.Atom_DB[static_cast<std::size_t>(t)].credit,
                e.Atom_DB[static_cast<std::size_t>(t)].credit);
      EXPECT_EQ(again.Atom_DB[static_cast<std::size_t>(t)].debug_histA,
                e.Atom_DB[static_cast<std::size_t>(t)].debug_histA);
    }
  }
}

// Skipping debug text that a later spin throws away must not change any text that survives.
TEST(ReplayProperty, TrimmedDebugWorkLeavesEveryTextAsBuiltInFull) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 40; ++round) {
    const RandomSession r = randomSession(rng, 1 + static_cast<int>(rng() % 90));
    for (int pass : {0, 1}) {
      Engine trimmed;
      Engine full;
      full.trimDebugWork = false;
      for (Engine* e : {&trimmed, &full}) {
        load(*e, r, r.spins.size());
        e->ar_AtomsTMP = r.rows.back();
        e->processCALC(pass);
      }
      EXPECT_EQ(trimmed.debuginfo, full.debuginfo) << "round " << round;
      EXPECT_EQ(trimmed.Bets_OVERALL.debug_histO, full.Bets_OVERALL.debug_histO) << "round " << round;
      for (std::size_t t = 0; t < cAtoms_click; ++t) {
        EXPECT_EQ(trimmed.Atom_DB[t].debug_histA, full.Atom_DB[t].debug_histA)
            << "round " << round << " slot " << t;
      }
    }
  }
}

// Every record field a replay writes, compared between two engines.
void expectSameRecords(const Engine& a, const Engine& b, const std::string& where) {
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    const tAtom_DB& x = a.Atom_DB[t];
    const tAtom_DB& y = b.Atom_DB[t];
    SCOPED_TRACE(where + " slot " + std::to_string(t));
    EXPECT_EQ(x.credit, y.credit);
    EXPECT_EQ(x.bet_comb, y.bet_comb);
    EXPECT_EQ(x.bet_win, y.bet_win);
    EXPECT_EQ(x.width_bet, y.width_bet);
    EXPECT_EQ(x.sleepA, y.sleepA);
    EXPECT_EQ(x.cre_max, y.cre_max);
    EXPECT_EQ(x.stop_loss, y.stop_loss);
    EXPECT_EQ(x.coin_4W, y.coin_4W);
    EXPECT_EQ(x.bet_nums_ar, y.bet_nums_ar);
    EXPECT_EQ(x.bet_nums_RX, y.bet_nums_RX);
    EXPECT_EQ(x.bet_money_ar, y.bet_money_ar);
    EXPECT_EQ(x.dynamics_ar, y.dynamics_ar);
    EXPECT_EQ(x.debug_histA, y.debug_histA);
    EXPECT_EQ(x.ar4x4, y.ar4x4);
    EXPECT_EQ(x.ar4x4bet, y.ar4x4bet);
    for (int k = 0; k < OutcomeStrips::kCount; ++k) EXPECT_EQ(x.WL.text(k), y.WL.text(k)) << "strip " << k;
  }
  const tBets_OVERALL& x = a.Bets_OVERALL;
  const tBets_OVERALL& y = b.Bets_OVERALL;
  SCOPED_TRACE(where + " overall");
  EXPECT_EQ(x.credit, y.credit);
  EXPECT_EQ(x.bet_combO, y.bet_combO);
  EXPECT_EQ(x.width_bet, y.width_bet);
  EXPECT_EQ(x.bet_nums_ar, y.bet_nums_ar);
  EXPECT_EQ(x.bet_nums_RX, y.bet_nums_RX);
  EXPECT_EQ(x.bet_money_ar, y.bet_money_ar);
  EXPECT_EQ(x.bet_money_ar_old, y.bet_money_ar_old);
  EXPECT_EQ(x.dynamics_ar, y.dynamics_ar);
  EXPECT_EQ(x.debug_histO, y.debug_histO);
  for (int k = 0; k < OutcomeStrips::kCount; ++k) EXPECT_EQ(x.WL.text(k), y.WL.text(k)) << "strip " << k;
  EXPECT_EQ(a.ar_BetsAlways, b.ar_BetsAlways);
  EXPECT_EQ(a.top_Atoms, b.top_Atoms);
  EXPECT_EQ(a.top_3Atoms, b.top_3Atoms);
  EXPECT_EQ(a.sosedi_red, b.sosedi_red);
  EXPECT_EQ(a.debuginfo, b.debuginfo);
  EXPECT_EQ(a.ch_kill, b.ch_kill);
}

// Reusing what an earlier step of the replay worked out about a list must give exactly what
// scanning the records again gives, also when one engine replays several histories in turn.
TEST(ReplayProperty, ReusedStepSummariesLeaveEveryRecordAsRecomputed) {
  std::mt19937 rng(5150);
  Engine reused;
  Engine recomputed;
  recomputed.reuseStepSummaries = false;
  for (int round = 0; round < 30; ++round) {
    const RandomSession r = randomSession(rng, 1 + static_cast<int>(rng() % 300));
    for (int pass : {1, 0}) {
      for (Engine* e : {&reused, &recomputed}) {
        load(*e, r, r.spins.size());
        e->ar_AtomsTMP = r.rows[r.rows.size() / 2];
        e->processCALC(pass);
      }
      expectSameRecords(reused, recomputed,
                        "round " + std::to_string(round) + " pass " + std::to_string(pass));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A trial pass with one set for every spin equals a main pass whose rows all hold that set.
TEST(ReplayProperty, TrialPassEqualsAMainPassWithUniformRows) {
  std::mt19937 rng(99);
  for (int round = 0; round < 10; ++round) {
    RandomSession r = randomSession(rng, 200);
    IntList set(cAtoms_click);
    for (int& f : set) f = static_cast<int>(rng() % 2);
    Engine trial;
    load(trial, r, r.spins.size());
    trial.ar_AtomsTMP = set;
    trial.processCALC(0);
    Engine main;
    load(main, r, r.spins.size());
    main.ar_AtomsBestComb.assign(r.spins.size(), set);
    main.processCALC(1);
    EXPECT_EQ(trial.Bets_OVERALL.credit, main.Bets_OVERALL.credit);
    EXPECT_EQ(trial.Bets_OVERALL.bet_money_ar, main.Bets_OVERALL.bet_money_ar);
    EXPECT_EQ(trial.debuginfo, main.debuginfo);
  }
}

// Long histories, replayed again as a session goes on: after one more spin, after an edit in the
// middle, after a cut and in expert-style trial passes. The proposals and states kept between
// replays must give exactly what working everything out again gives.
TEST(ReplayProperty, ProposalsKeptBetweenReplaysMatchAFreshReplay) {
  std::mt19937 rng(31337);
  RandomSession r = randomSession(rng, 2400);
  Engine kept;
  load(kept, r, 1800);
  auto expectAsRecomputed = [&](int pass, const std::string& where) {
    kept.processCALC(pass);
    Engine recomputed;
    recomputed.reuseStepSummaries = false;
    recomputed.ar_Stat = kept.ar_Stat;
    recomputed.ar_AtomsBestComb = kept.ar_AtomsBestComb;
    recomputed.ar_AtomsTMP = kept.ar_AtomsTMP;
    recomputed.flag_StopWin = kept.flag_StopWin;
    recomputed.flag_Angry = kept.flag_Angry;
    recomputed.fl_Expert = kept.fl_Expert;
    recomputed.processCALC(pass);
    expectSameRecords(kept, recomputed, where);
  };
  expectAsRecomputed(1, "first replay");
  expectAsRecomputed(1, "same history again");
  load(kept, r, 1801);
  expectAsRecomputed(1, "one more spin");
  kept.ar_Stat.set(900, (kept.ar_Stat[900] + 5) % 37);
  expectAsRecomputed(1, "a spin in the middle edited");
  load(kept, r, 2400);
  expectAsRecomputed(1, "history grown by 599 spins");
  load(kept, r, 1200);
  expectAsRecomputed(1, "history cut");
  for (int j = 0; j < cAtoms_click; ++j) {
    kept.ar_AtomsTMP.assign(cAtoms_click, 0);
    kept.ar_AtomsTMP[static_cast<std::size_t>(j)] = 1;
    expectAsRecomputed(0, "trial pass of slot " + std::to_string(j));
  }
  // A copy of the engine replays on its own, with what was kept so far.
  Engine copy = kept;
  copy.ar_Stat.push_back(17);
  copy.ar_AtomsBestComb.push_back(IntList(cAtoms_click, 1));
  copy.processCALC(1);
  kept.ar_Stat = copy.ar_Stat;
  kept.ar_AtomsBestComb = copy.ar_AtomsBestComb;
  expectAsRecomputed(1, "after a copy replayed");
  expectSameRecords(kept, copy, "copy");
}

// Long replays save states along the way and write the carries back at each: every record must
// come out as a replay that keeps no summaries leaves it, over thousands of spins and several new
// overall maxima.
TEST(ReplayProperty, LongReplaysWithSummariesMatchRecomputed) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 6; ++round) {
    const RandomSession r = randomSession(rng, 2000 + static_cast<int>(rng() % 2500));
    for (int pass : {1, 0}) {
      Engine reused;
      Engine recomputed;
      recomputed.reuseStepSummaries = false;
      for (Engine* e : {&reused, &recomputed}) {
        load(*e, r, r.spins.size());
        e->ar_AtomsTMP = r.rows[r.rows.size() / 3];
        e->processCALC(pass);
      }
      expectSameRecords(reused, recomputed, "round " + std::to_string(round) + " pass " + std::to_string(pass));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace korvex
