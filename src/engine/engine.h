// The prediction engine: the spin history replayed through the ten atoms and the overall
// combination (processCALC). The replay is kept as a fold, extended by a step per new spin.
// Pure computation: no scene, loop or platform, and one thread.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "history_walk.h"
#include "proposal_table.h"
#include "records.h"
#include "tables.h"
#include "tracked_list.h"

namespace korvex {

enum class AtomKind { FourByFour, Comb, Mirror, SHot, Net, G17, Math2, PreClos, Signatur, DCold, None };

AtomKind atomKindOf(const std::string& name);
// History length an atom needs to exceed before it warms up; -1 for a placeholder.
int warmUpThreshold(AtomKind kind);

class Engine {
 public:
  Engine();

  // --- Inputs --------------------------------------------------------------------------------
  // Both lists tell the engine where they changed, so a replay goes back no further than that.
  TrackedList<int> ar_Stat;               // spin history, oldest first
  TrackedList<IntList> ar_AtomsBestComb;  // atom set (ten 0/1 flags) per recorded spin
  IntList ar_AtomsTMP;                    // atom set of the current calculation
  int flag_StopWin = 2;                   // 2, 4 or 10
  int flag_Angry = 0;                     // 0 off, 1 on
  bool fl_Expert = false;

  // --- Records ----------------------------------------------------------------------------
  std::array<tAtom_DB, cAtoms_all> Atom_DB;
  tBets_OVERALL Bets_OVERALL;
  std::array<tAtoms, cAtoms_all> Atoms;  // name, ready switch and tile material per slot

  // --- Flags of a running calculation ------------------------------------------------------
  bool fl_Calc = false;
  int calc_busy = 0;
  bool fl_Enter_num = false;

  // --- Engine globals written by the calculation --------------------------------------------
  IntList ar_BetsAlways;
  std::vector<std::pair<int, int>> top_Atoms;  // (slot, cre_max) candidates
  IntList top_3Atoms;
  int cTopAtoms = 0;
  int allTopAtoms = 0;
  int cNotSleepAtoms = 0;
  int tekWinOverall = 0;
  IntList sosedi_red;
  std::string debuginfo;
  std::string ch_kill = " ";
  std::array<int, 12> arStreet{};
  int cur_atom = -1;

  // Build debuginfo only for the newest spin, whose text is shown (every spin empties it). Turning
  // it off changes no result, only the work done; tests compare both ways.
  bool trimDebugWork = true;
  // Let a replayed spin reuse what an earlier step of the same run worked out about a list (its
  // numbers as a bit set, its width, the chips staked) instead of scanning it again. Turning it
  // off changes no result, only the work done; tests compare both ways.
  bool reuseStepSummaries = true;
  // Set by a caller that never writes into the records between calls (the back-test does not; the
  // program's handlers do). processCALC then goes on from the records themselves when only new spins
  // came, and saves no states to step back to, so an undo or a switch change replays from the first
  // spin. Results are the same either way.
  bool recordsLeftAlone = false;
  // Off, debuginfo stays empty and the red neighbours (sosedi_red) may be left out: what the window
  // shows of the newest spin, for a caller that shows nothing. Nothing else changes; tests compare
  // both ways.
  bool shownTextsWanted = true;

  // Resets slot numAtom (0..9), or all ten when negative; re-labels the placeholder slots.
  void initAtoms(int numAtom);
  void initOVERALL();
  // Rebuilds ar_AtomsTMP from the ready flags (always-bet flags of slots 1..3 follow them).
  void Init_AtomsTMP();
  // Sets the ready flags of slots 0..9 from ar_AtomsTMP.
  void SetAtomsTable();
  // Brings the records to the end of the history: the result of replaying every spin from the
  // first, reached from the kept state by as few steps as the changes since the last call allow.
  // main_prohod 1 takes each spin's atom set from ar_AtomsBestComb, 0 keeps ar_AtomsTMP
  // throughout (a trial pass, kept per atom set). The caller shows debuginfo afterwards.
  void processCALC(int main_prohod);
  // The same replay run from the first spin, keeping nothing: the reference the kept replay
  // must match. Forgets what processCALC kept.
  void replayFromScratch(int main_prohod);

  // Length of ar_Stat_tek, the prefix of the history being replayed (0 after a new overall maximum).
  int ar_Stat_tek_length() const { return tekLen_; }

  struct Spin;  // the spin being replayed and its windows (replay_step.h)

  // Steps of one replayed spin, in the order processCALC runs them. Public so a test can start
  // from a hand-made state; the program only calls processCALC.
  void scoreOverall(const Spin& sp);
  void scoreAtoms(const Spin& sp);
  void chooseTopAtoms();
  void runAtom(int slot, AtomKind kind, const Spin& sp, IntList& prognoz);
  void stakeAtom(int slot, const Spin& sp);
  void combineOverall(const Spin& sp);
  std::string summaryLine();

  // Besides the last few, processCALC saves the state after every kSnapshotSpacing-th spin, so a
  // step back costs at most that many steps.
  static constexpr int kSnapshotSpacing = 128;

  // What processCALC keeps, for tests that check it is used and that a stale copy would show.
  struct KeptCounts {
    int folds = 0;          // the main replay and the trial passes' atom sets
    int stepsLastCall = 0;  // spins the last processCALC stepped through
  };
  KeptCounts kept() const;
  // Spoils every saved state of the shown replay (its overall credit), as stale copies would be:
  // for tests that must see it.
  void spoilSnapshotsForTest();

 private:
  // ---- One step -------------------------------------------------------------------------------
  // Which texts a step writes: debuginfo for the newest spin only, and a history line's part only
  // when no later scoring of the same run empties the line before a state is saved or shown.
  struct StepTexts {
    bool shown = true;
    bool overallHistory = true;
    std::uint32_t atomHistory = ~std::uint32_t{0};  // by slot
  };
  // Runs spin s with ar_AtomsTMP holding its atom set.
  void step(int s, const StepTexts& texts);
  // The text shown after the last spin (the summary when several atoms play).
  void finish();
  void newOverallMaximum(const Spin& sp);
  // Warms a slot up when its history is long enough, then runs and stakes it; false when it is
  // not in work yet.
  bool playAtom(int slot, const Spin& sp, IntList& prognoz);
  // Whether an atom's stake goes into the overall bet: it is the only atom, or among the top ones.
  bool feedsOverall(int slot) const;
  std::uint64_t alwaysBets() const;  // ar_BetsAlways as a set

  // What stakeAtom leaves for the next scoring of a slot: bet_nums_RX as a set and the chips in
  // bet_money_ar. Only a run of steps fills it (replaying_), and initAtoms forgets it, so a step
  // called from outside always reads the records themselves.
  // In a run stakeAtom hands the proposal to bet_nums_RX by swap, and bet_nums_ar, which must
  // hold the same list, is only written back when the run ends (arFollowsRx).
  struct StakeCarry {
    bool valid = false;
    std::uint64_t rxBits = 0;
    int rxWidth = 0;
    int staked = 0;
    bool arFollowsRx = false;
  };
  // Writes back every list a carry stands in for, then forgets the carries.
  void settleCarries();
  // Starts a run of steps from the records as they are.
  void beginRun();

  // The run's view of the overall lists, so no step rescans them: ar_BetsAlways and the numbers
  // that may hold overall chips (both emptied every spin), and the overall proposal and its copy
  // as sets. Only a run fills it; a step called from outside reads the records.
  struct OverallCarry {
    bool valid = false;
    std::uint64_t always = 0;
    std::uint64_t chipped = 0;
    std::uint64_t arBits = 0;
    std::uint64_t rxBits = 0;
  };

  // The set of the proposal runAtom read back from the table for each slot this spin, so stakeAtom
  // need not work it out again; `recalled` is false when the strategy ran.
  struct RecalledSet {
    bool recalled = false;
    std::uint64_t bits = 0;
  };
  std::array<RecalledSet, cAtoms_click> recalledSet_{};

  bool replaying_ = false;
  ProposalTable proposals_;
  // A proposal's numbers; runAtom hands the list to the record and takes the record's old one, so
  // lists change hands instead of being allocated every spin.
  IntList prognoz_;
  OverallCarry overallCarry_{};
  std::array<StakeCarry, cAtoms_click> stakeCarry_{};
  std::array<AtomKind, cAtoms_click> kinds_{};

  // ---- History lines --------------------------------------------------------------------------
  // A record's history line holds what was written since its last scoring at least five spins
  // before the newest one (later scorings do not empty it). A scoring marks where it would empty
  // the line; the mark takes effect once four more spins have come (settleHistoryLines), so a line
  // always reads as it would had the history ended at the newest spin.
  struct LineMarks {
    std::array<std::pair<int, std::uint32_t>, 8> at{};  // (spin, length of the line then)
    int count = 0;
  };
  static constexpr std::size_t kOverallLine = cAtoms_click;
  std::string& historyLine(std::size_t line);
  void markHistoryLine(std::size_t line, int s);
  void settleHistoryLines(int s);  // at the start of spin s

  // ---- The kept fold (fold.cpp) ---------------------------------------------------------------
  // The lists that grow by a spin (dynamics_ar, WL) of the ten atoms, as a new overall maximum
  // left them when it started the atoms afresh; kept so a step back before it finds them.
  struct AtomLists {
    std::array<IntList, cAtoms_click> dynamics;
    std::array<OutcomeStrips, cAtoms_click> WL;
  };
  // A replay's state: the records and globals of the shown replay, kept aside while another is
  // shown, or saved after a spin with the growing lists left out (their lengths say how far).
  struct State {
    std::array<tAtom_DB, cAtoms_click> atoms;
    tBets_OVERALL overall;
    IntList betsAlways;
    std::vector<std::pair<int, int>> topAtoms;
    IntList top3Atoms;
    int cTopAtoms = 0;
    int allTopAtoms = 0;
    int tekWinOverall = 0;
    IntList sosedi_red;
    std::string debuginfo;
    std::string ch_kill = " ";
    std::array<int, 12> arStreet{};
    int cur_atom = -1;
    HistoryWalk walk;
    int tekLen = 0;
    std::array<LineMarks, cAtoms_click + 1> marks{};
  };
  struct Snapshot {
    int spins = -1;         // the state after this many spins; -1 when empty
    bool shown = false;     // it is the finished state, debuginfo as shown
    std::size_t epoch = 0;  // how many AtomLists were retired before it
    std::array<std::size_t, cAtoms_click + 1> dynamicsLength{};
    std::array<int, cAtoms_click + 1> wlLength{};
    State state;
  };
  static constexpr int kRecentStates = 8;
  // One replay kept: the main one, or a trial pass's for one atom set.
  struct Fold {
    int main_prohod = 1;
    IntList set;  // the trial's atom set, or the main one's when no spin has a row
    int stopWin = 0;
    int angry = 0;
    std::array<AtomKind, cAtoms_click> kinds{};
    int spins = -1;                  // the state is after this many spins; -1: nothing kept
    std::size_t unchangedBelow = 0;  // inputs of earlier spins are as the state saw them
    std::uint64_t lastUse = 0;
    State parked;  // the state while another fold is shown
    std::vector<AtomLists> parkedRetired;
    std::array<Snapshot, kRecentStates> recent;  // after each of the last spins, at index spins % 8
    std::vector<Snapshot> sparse;  // after every kSnapshotSpacing-th spin: sparse[k] after (k + 1) of them
    int sparseCount = 0;
  };
  static constexpr std::size_t kTrialFolds = 16;

  Fold& foldFor(int main_prohod);
  void show(std::size_t fold);  // swaps the fold's state into the public records
  void swapState(State& other);
  void noteChanges(std::size_t changedSpins, std::size_t changedRows);
  void resetState();
  void capture(Snapshot& snap, int spins, bool shown);
  bool restore(Snapshot& snap);
  void forgetCarries();
  Snapshot* bestSnapshot(Fold& f, int limit, int n) const;
  // Calls f(live, kept) for each part of the shown state and the same part of `st`, records first.
  template <typename F>
  void eachStatePart(State& st, F&& f);
  void forgetSnapshotsAfter(Fold& f, int spins);
  // Saves the state after `spins` spins among the recent ones when `recent`, and among the sparse
  // ones when it is the next of those.
  void keepSnapshot(Fold& f, int spins, bool shown, bool recent);
  const IntList& rowOf(int s) const;  // the atom set of spin s in a main pass
  void fold(int main_prohod, bool fromScratch);
  // What spin s writes in a run that ends after n spins.
  StepTexts textsOf(int s, int n, bool mainPass) const;

  // The growing lists of the atoms retired by new overall maxima, oldest first.
  std::vector<AtomLists> retired_;
  HistoryWalk walk_;
  std::array<LineMarks, cAtoms_click + 1> marks_{};
  int tekLen_ = 0;
  std::vector<Fold> folds_;                                      // [0] the main replay, then trial passes
  std::size_t shown_ = std::numeric_limits<std::size_t>::max();  // the fold the public records show
  std::uint64_t useCount_ = 0;
  IntList rowAtCall_;  // ar_AtomsTMP when processCALC was called
  int stepsLastCall_ = 0;
};

}  // namespace korvex
