// The kept replay: after every input of a random session (spins, undo, tile toggles, expert
// reviews, switches, new games, edits) the engine's whole state equals a replay from the first
// spin; a spoiled saved state shows; the pieces it is built from (tracked lists, cut outcome
// strips) behave.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "fixtures.h"

namespace korvex {
namespace {

using testing::selectionOf;

// ---- The whole state as text ------------------------------------------------------------------

template <typename T>
void put(std::ostream& out, const char* name, const std::vector<T>& v) {
  out << name << "[";
  for (const auto& x : v) out << x << ",";
  out << "]\n";
}
void put(std::ostream& out, const char* name, const std::vector<IntList>& v) {
  out << name << "{";
  for (const auto& x : v) put(out, "", x);
  out << "}\n";
}
template <std::size_t N>
void put(std::ostream& out, const char* name, const std::array<int, N>& v) {
  put(out, name, std::vector<int>(v.begin(), v.end()));
}
// Strip 0 in full; the others by their last marks and their wins over windows up to all of them
// (the full text of 38 strips after every input would make the session test slow to no purpose).
void put(std::ostream& out, const char* name, const OutcomeStrips& wl) {
  out << name << " " << wl.length() << " " << wl.text(0) << "\n";
  for (int k = 0; k < OutcomeStrips::kCount; ++k) {
    out << k << ":" << wl.tail(k, 48) << " " << wl.winsInLast(k, 5) << " " << wl.winsInLast(k, 40) << " "
        << wl.winsInLast(k, 1 << 20) << "\n";
  }
}

std::string dump(const Engine& e) {
  std::ostringstream out;
  for (std::size_t t = 0; t < cAtoms_all; ++t) {
    const tAtom_DB& a = e.Atom_DB[t];
    out << "atom " << t << " " << a.name << " " << a.mat << " " << a.note << " " << a.in_work << a.always_run
        << " " << a.bet_comb << " " << a.bet_win << " " << a.cre_start << " " << a.cre_max << " " << a.cre_min
        << " " << a.cre_finish << " " << a.credit << " " << a.creditT << " " << a.creditZ << " " << a.stop_win
        << " " << a.stop_loss << " " << a.startMax << " " << a.AFF << " " << a.sleepA << " " << a.cAnPlenMax
        << " " << a.cV_comb << " " << a.cAtom_win << " " << a.cAtom_loss << " " << a.loss_ch << " "
        << a.width_bet << " " << a.AX << " " << a.start_plus << " " << a.start_4W << " " << a.coin_4W << "\n";
    out << "hist " << a.debug_histA << "\n";
    put(out, "track", a.wheel_track);
    put(out, "nums", a.bet_nums_ar);
    put(out, "rx", a.bet_nums_RX);
    put(out, "money", a.bet_money_ar);
    put(out, "dyn", a.dynamics_ar);
    put(out, "g", a.ar4x4);
    put(out, "gb", a.ar4x4bet);
    put(out, "WL", a.WL);
  }
  const tBets_OVERALL& o = e.Bets_OVERALL;
  out << "overall " << o.cre_start << " " << o.cre_max << " " << o.cre_min << " " << o.cre_finish << " "
      << o.credit << " " << o.creditT << " " << o.stop_win << " " << o.stop_loss << " " << o.bet_combO << " "
      << o.bet_winO << " " << o.cAnPlenMaxO << " " << o.cOverall_win << " " << o.cOverall_loss << " "
      << o.stop_global_loss << " " << o.stop_global_win << " " << o.width_bet << " " << o.start_plusO << "\n";
  out << "hist " << o.debug_histO << "\n";
  put(out, "track", o.wheel_track);
  put(out, "nums", o.bet_nums_ar);
  put(out, "rx", o.bet_nums_RX);
  put(out, "money", o.bet_money_ar);
  put(out, "old", o.bet_money_ar_old);
  put(out, "dyn", o.dynamics_ar);
  put(out, "WL", o.WL);
  for (const tAtoms& a : e.Atoms) out << a.name << a.ready << a.mat << ";";
  out << "\n";
  put(out, "always", e.ar_BetsAlways);
  for (const auto& [slot, max] : e.top_Atoms) out << slot << "/" << max << ",";
  put(out, " top3", e.top_3Atoms);
  put(out, "red", e.sosedi_red);
  put(out, "street", e.arStreet);
  put(out, "tmp", e.ar_AtomsTMP);
  put(out, "stat", e.ar_Stat.values());
  out << e.cTopAtoms << " " << e.allTopAtoms << " " << e.tekWinOverall << " " << e.cur_atom << " "
      << e.ar_Stat_tek_length() << " " << e.ch_kill << "\n";
  out << "debug " << e.debuginfo << "\n";
  return out.str();
}

// The first line where two dumps differ, for a readable failure.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a);
  std::istringstream y(b);
  std::string lx;
  std::string ly;
  for (int line = 1; std::getline(x, lx); ++line) {
    if (!std::getline(y, ly)) return "reference ends at line " + std::to_string(line);
    if (lx != ly) return "line " + std::to_string(line) + "\n kept: " + lx + "\n  ref: " + ly;
  }
  return "";
}

// The replay from the first spin of what `e` was asked to replay.
std::string reference(const Engine& e, const IntList& tmpAtCall, int pass) {
  Engine ref;
  ref.ar_Stat = e.ar_Stat;
  ref.ar_AtomsBestComb = e.ar_AtomsBestComb;
  ref.ar_AtomsTMP = tmpAtCall;
  ref.flag_StopWin = e.flag_StopWin;
  ref.flag_Angry = e.flag_Angry;
  ref.fl_Expert = e.fl_Expert;
  ref.Atoms = e.Atoms;
  ref.replayFromScratch(pass);
  return dump(ref);
}

// The dump without what only the window shows of the newest spin: the red neighbours, and
// debuginfo, which comes last and may run over several lines.
std::string withoutShownTexts(const std::string& whole) {
  std::istringstream in(whole.substr(0, whole.rfind("\ndebug ")));
  std::string out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("red[", 0) != 0) out += line + "\n";
  }
  return out;
}

// Runs a pass on the kept engine and compares its whole state with the reference (without the
// shown texts when the engine writes none).
::testing::AssertionResult calcMatchesReference(Engine& e, int pass) {
  const IntList tmp = e.ar_AtomsTMP;
  e.processCALC(pass);
  std::string kept = dump(e);
  std::string ref = reference(e, tmp, pass);
  if (!e.shownTextsWanted) {
    kept = withoutShownTexts(kept);
    ref = withoutShownTexts(ref);
  }
  if (kept == ref) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << firstDifference(kept, ref);
}

// ---- A random session, driven as the program drives the engine --------------------------------

struct Session {
  Engine e;
  std::mt19937 rng;
  explicit Session(unsigned seed) : rng(seed) {}

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  IntList randomSet() {
    IntList set(cAtoms_click);
    for (int& f : set) f = pick(3) == 0 ? 0 : 1;
    if (pick(6) == 0) set = selectionOf({pick(cAtoms_click)});  // now and then a single atom
    return set;
  }
  // The newest spin's row gets `set`, and any spin without one too.
  void recordRow(const IntList& set) {
    e.ar_AtomsBestComb.resize(e.ar_Stat.size(), set);
    if (!e.ar_AtomsBestComb.empty()) e.ar_AtomsBestComb.set(e.ar_AtomsBestComb.size() - 1, set);
    e.ar_AtomsTMP = set;
  }
  void addSpin() {
    e.ar_Stat.push_back(pick(60) == 0 ? pick(200) - 100 : pick(37));
    recordRow(e.ar_AtomsBestComb.empty() || pick(5) == 0 ? randomSet() : IntList(e.ar_AtomsBestComb.back()));
  }
  void undo() {
    if (e.ar_Stat.empty()) return;
    e.ar_Stat.pop_back();
    if (e.ar_AtomsBestComb.size() > 1) {
      e.ar_AtomsBestComb.pop_back();
      e.ar_AtomsTMP = e.ar_AtomsBestComb.back();
    }
  }
  void toggleTile() {
    IntList set = e.ar_AtomsTMP;
    if (set.size() != cAtoms_click) set.assign(cAtoms_click, 1);
    set[static_cast<std::size_t>(pick(cAtoms_click))] ^= 1;
    recordRow(set);
  }
  // Trial passes with growing sets, each compared, then the chosen set for the newest spin.
  ::testing::AssertionResult expertReview() {
    IntList trial = selectionOf({1, 2, 3});
    for (int j : {0, 4, 5, 6, 7, 8, 9}) {
      IntList tried = trial;
      tried[static_cast<std::size_t>(j)] = 1;
      e.ar_AtomsTMP = tried;
      if (auto r = calcMatchesReference(e, 0); !r) return r << " (trial pass " << j << ")";
      if (pick(2) == 0) trial = tried;
    }
    recordRow(trial);
    return ::testing::AssertionSuccess();
  }
  void newGame() {
    e.ar_Stat.clear();
    e.ar_AtomsBestComb.clear();
  }
};

struct SessionKind {
  unsigned seed;
  bool recordsLeftAlone;  // the caller never writes into the records (as the back-test)
  bool shownTexts = true;
};

class KeptReplaySession : public ::testing::TestWithParam<SessionKind> {};

TEST_P(KeptReplaySession, EveryInputEqualsAReplayFromTheFirstSpin) {
  const unsigned seed = GetParam().seed;
  Session s(seed * 7919u);
  s.e.recordsLeftAlone = GetParam().recordsLeftAlone;
  s.e.shownTextsWanted = GetParam().shownTexts;
  for (int input = 0; input < 600; ++input) {
    const int roll = s.pick(100);
    std::string what;
    if (roll < 55) {
      s.addSpin();
      what = "spin";
    } else if (roll < 65) {
      // Undo runs of up to 80 spins, past the last saved states and into the sparse ones.
      const int undos = s.pick(4) == 0 ? 1 + s.pick(80) : 1;
      for (int k = 0; k < undos; ++k) s.undo();
      what = "undo x" + std::to_string(undos);
    } else if (roll < 75) {
      s.toggleTile();
      what = "tile";
    } else if (roll < 83) {
      ASSERT_TRUE(s.expertReview()) << "seed " << seed << " input " << input;
      what = "expert review";
    } else if (roll < 88) {
      if (s.pick(2) == 0) {
        s.e.flag_StopWin = std::array{2, 4, 10}[static_cast<std::size_t>(s.pick(3))];
      } else {
        s.e.flag_Angry ^= 1;
      }
      what = "switch";
    } else if (roll < 90) {
      s.e.fl_Expert = !s.e.fl_Expert;
      what = "expert switch";
    } else if (roll < 92) {
      s.newGame();
      what = "new game";
    } else if (roll < 95 && s.e.ar_Stat.size() > 2) {
      const auto at = static_cast<std::size_t>(s.pick(static_cast<int>(s.e.ar_Stat.size())));
      s.e.ar_Stat.set(at, s.pick(37));
      what = "edit of spin " + std::to_string(at);
    } else if (s.e.recordsLeftAlone) {
      s.addSpin();
      what = "spin";
    } else {
      // The app writes into the shown records between calculations; the next one undoes that.
      s.e.Atom_DB[1].always_run = !s.e.Atom_DB[1].always_run;
      s.e.Bets_OVERALL.credit += 5;
      s.e.debuginfo = "shown";
      what = "records touched";
    }
    ASSERT_TRUE(calcMatchesReference(s.e, 1))
        << "seed " << seed << " input " << input << " (" << what << ", " << s.e.ar_Stat.size() << " spins)";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeptReplaySession,
                         ::testing::Values(SessionKind{1u, false}, SessionKind{2u, false}, SessionKind{3u, false},
                                           SessionKind{4u, false}, SessionKind{5u, true}, SessionKind{6u, true},
                                           SessionKind{7u, true, false}),
                         [](const auto& param) {
                           return "seed" + std::to_string(param.param.seed) +
                                  (param.param.recordsLeftAlone ? "RecordsLeftAlone" : "") +
                                  (param.param.shownTexts ? "" : "NoShownTexts");
                         });

// Long enough for new overall maxima (which start the atoms afresh) and many sparse saved states:
// stepping back across them must find the atoms' lists as they were.
TEST(KeptReplay, SteppingBackAcrossNewOverallMaximaAndSavedStates) {
  Session s(424242);
  for (int k = 0; k < 1500; ++k) s.addSpin();
  ASSERT_TRUE(calcMatchesReference(s.e, 1));
  for (int undos : {1, 1, 7, 9, 63, 64, 65, 200, 1}) {
    for (int k = 0; k < undos; ++k) s.undo();
    ASSERT_TRUE(calcMatchesReference(s.e, 1)) << "after " << undos << " undos";
    s.addSpin();
    ASSERT_TRUE(calcMatchesReference(s.e, 1)) << "a spin after " << undos << " undos";
  }
}

// A long run skips history-line text that no state it saves will show. Stepping back to just
// past such a saved state must find every line as the reference builds it.
TEST(KeptReplay, ShortlyAfterAStateSavedByALongRun) {
  Session s(2718);
  for (int k = 0; k < 700; ++k) s.addSpin();
  const Session full = s;
  for (int pass : {1, 0}) {
    const int saved = 600 / Engine::kSnapshotSpacing * Engine::kSnapshotSpacing;  // saved by the first run
    for (int cut = saved - 2; cut <= saved + 6; ++cut) {
      Session x = full;
      x.e.ar_AtomsTMP = selectionOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
      ASSERT_TRUE(calcMatchesReference(x.e, pass));
      x.e.ar_Stat.resize(static_cast<std::size_t>(cut));
      x.e.ar_AtomsBestComb.resize(static_cast<std::size_t>(cut));
      EXPECT_TRUE(calcMatchesReference(x.e, pass)) << "pass " << pass << ", cut to " << cut;
      EXPECT_LE(x.e.kept().stepsLastCall, cut - saved + Engine::kSnapshotSpacing);
    }
  }
}

// How many steps each kind of input runs: the point of keeping the replay.
TEST(KeptReplay, EachInputRunsOnlyTheStepsItsChangeRequires) {
  Session s(77);
  for (int k = 0; k < 300; ++k) s.addSpin();
  s.e.processCALC(1);
  EXPECT_EQ(s.e.kept().stepsLastCall, 300) << "first calculation";
  s.addSpin();
  s.e.processCALC(1);
  EXPECT_EQ(s.e.kept().stepsLastCall, 1) << "one more spin";
  s.toggleTile();
  s.e.processCALC(1);
  EXPECT_EQ(s.e.kept().stepsLastCall, 1) << "newest spin's atom set";
  s.undo();
  s.e.processCALC(1);
  EXPECT_EQ(s.e.kept().stepsLastCall, 0) << "undo";
  s.e.processCALC(1);
  EXPECT_EQ(s.e.kept().stepsLastCall, 0) << "nothing changed";
  for (int k = 0; k < 20; ++k) s.undo();
  s.e.processCALC(1);
  EXPECT_LE(s.e.kept().stepsLastCall, Engine::kSnapshotSpacing) << "twenty undos";
  s.e.flag_Angry ^= 1;
  s.e.processCALC(1);
  EXPECT_EQ(s.e.kept().stepsLastCall, static_cast<int>(s.e.ar_Stat.size())) << "a switch";

  // A trial pass keeps its set's replay: the next review after a spin runs one step per set.
  const IntList set = selectionOf({1, 2, 3, 6});
  s.e.ar_AtomsTMP = set;
  s.e.processCALC(0);
  s.addSpin();
  s.e.processCALC(1);
  s.e.ar_AtomsTMP = set;
  s.e.processCALC(0);
  EXPECT_EQ(s.e.kept().stepsLastCall, 1) << "trial pass after a spin";
  EXPECT_EQ(s.e.kept().folds, 2);
}

// Saved states or a trial pass's kept replay that no longer hold must show in the comparison the
// session test makes, or that test could not catch them; a replay that needs none still matches.
TEST(KeptReplay, SpoiledSavedStatesShow) {
  Session s(99);
  for (int k = 0; k < 200; ++k) s.addSpin();
  ASSERT_TRUE(calcMatchesReference(s.e, 1));
  s.addSpin();
  ASSERT_TRUE(calcMatchesReference(s.e, 1));

  struct Case {
    const char* what;
    int pass;
    void (*input)(Session&);
    bool readsSavedState;
  };
  const Case cases[] = {
      {"undo", 1, [](Session& x) { x.undo(); }, true},
      {"cut back to 170 spins", 1,
       [](Session& x) {
         x.e.ar_Stat.resize(170);
         x.e.ar_AtomsBestComb.resize(170);
       },
       true},
      {"one more spin", 1, [](Session& x) { x.addSpin(); }, true},
      {"newest atom set", 1, [](Session& x) { x.toggleTile(); }, true},
      {"a switch", 1, [](Session& x) { x.e.flag_Angry ^= 1; }, false},
      {"an edit of the first spin", 1, [](Session& x) { x.e.ar_Stat.set(0, (x.e.ar_Stat[0] + 1) % 37); },
       false},
  };
  for (const Case& c : cases) {
    Session copy = s;
    copy.e.spoilSnapshotsForTest();
    c.input(copy);
    EXPECT_EQ(calcMatchesReference(copy.e, c.pass), !c.readsSavedState) << c.what;
  }

  // A trial pass's replay, spoiled, then extended after the next spin.
  Session trial = s;
  trial.e.ar_AtomsTMP = selectionOf({0, 1, 2, 3});
  ASSERT_TRUE(calcMatchesReference(trial.e, 0));
  trial.e.spoilSnapshotsForTest();
  trial.addSpin();
  ASSERT_TRUE(calcMatchesReference(trial.e, 1)) << "the main replay is not spoiled";
  trial.e.ar_AtomsTMP = selectionOf({0, 1, 2, 3});
  EXPECT_FALSE(calcMatchesReference(trial.e, 0)) << "trial pass from a spoiled kept replay";
}

// ---- Pieces -----------------------------------------------------------------------------------

TEST(TrackedList, RemembersTheFirstPlaceThatMayHaveChanged) {
  struct Case {
    const char* what;
    void (*change)(TrackedList<int>&);
    std::size_t changedFrom;
  };
  const Case cases[] = {
      {"nothing", [](TrackedList<int>&) {}, TrackedList<int>::kUnchanged},
      {"reading", [](TrackedList<int>& l) { (void)std::as_const(l)[2]; }, TrackedList<int>::kUnchanged},
      {"push", [](TrackedList<int>& l) { l.push_back(9); }, 5},
      {"pop", [](TrackedList<int>& l) { l.pop_back(); }, 4},
      {"pop then push", [](TrackedList<int>& l) { l.pop_back(), l.push_back(1); }, 4},
      {"reading the last", [](TrackedList<int>& l) { (void)l.back(); }, TrackedList<int>::kUnchanged},
      {"set to the same", [](TrackedList<int>& l) { l.set(1, 1); }, TrackedList<int>::kUnchanged},
      {"set", [](TrackedList<int>& l) { l.set(1, 8); }, 1},
      {"resize shorter", [](TrackedList<int>& l) { l.resize(3); }, 3},
      {"resize longer", [](TrackedList<int>& l) { l.resize(8, 1); }, 5},
      {"clear", [](TrackedList<int>& l) { l.clear(); }, 0},
      {"same values assigned",
       [](TrackedList<int>& l) {
         l = IntList{0, 1, 2, 3, 4};
       },
       TrackedList<int>::kUnchanged},
      {"longer values assigned", [](TrackedList<int>& l) { l = IntList{0, 1, 2, 3, 4, 5}; }, 5},
      {"values differing at 3",
       [](TrackedList<int>& l) {
         l = IntList{0, 1, 2, 9, 4};
       },
       3},
      {"assign", [](TrackedList<int>& l) { l.assign(2, 0); }, 1},
  };
  for (const Case& c : cases) {
    TrackedList<int> l{0, 1, 2, 3, 4};
    EXPECT_EQ(l.takeChangedFrom(), 0u) << "a new list was never looked at";
    c.change(l);
    EXPECT_EQ(l.takeChangedFrom(), c.changedFrom) << c.what;
    EXPECT_EQ(l.takeChangedFrom(), TrackedList<int>::kUnchanged) << c.what << ": taken once";
  }
}

TEST(OutcomeStripsCut, ACutStripReadsAsOneScoredOnlyThatFar) {
  std::mt19937 rng(5);
  const Mark marks[] = {Mark::Win, Mark::Loss, Mark::VirtualWin, Mark::VirtualLoss, Mark::None};
  std::vector<std::pair<Mark, int>> scored;
  for (int i = 0; i < 300; ++i) scored.emplace_back(marks[rng() % 5], static_cast<int>(rng() % 40));
  OutcomeStrips full;
  for (const auto& [m, w] : scored) full.append(m, w);
  for (int length : {300, 299, 250, 37, 1, 0}) {
    OutcomeStrips cut = full;
    cut.truncate(length);
    OutcomeStrips fresh;
    for (int i = 0; i < length; ++i)
      fresh.append(scored[static_cast<std::size_t>(i)].first, scored[static_cast<std::size_t>(i)].second);
    ASSERT_EQ(cut.length(), length);
    for (int k = 0; k < OutcomeStrips::kCount; ++k) {
      EXPECT_EQ(cut.text(k), fresh.text(k)) << "cut to " << length << ", strip " << k;
      for (int window : {1, 5, 18, 1000}) {
        EXPECT_EQ(cut.winsInLast(k, window), fresh.winsInLast(k, window))
            << "cut to " << length << ", strip " << k;
      }
    }
    // And it goes on as the fresh one does.
    cut.append(Mark::Win, 3);
    fresh.append(Mark::Win, 3);
    EXPECT_EQ(cut.text(3), fresh.text(3));
    EXPECT_EQ(cut.winsInLast(3, 10), fresh.winsInLast(3, 10));
  }
  OutcomeStrips strips = full;
  EXPECT_THROW(strips.truncate(301), std::out_of_range);
}

}  // namespace
}  // namespace korvex
