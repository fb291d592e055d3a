// The prediction engine: after every input the whole spin history is replayed through the ten
// atoms and the overall combination (processCALC). Pure computation: no scene, loop or platform.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lane_worker.h"
#include "proposal_table.h"
#include "records.h"
#include "tables.h"

namespace korvex {

class AtomLane;
struct LaneSpin;

enum class AtomKind { FourByFour, Comb, Mirror, SHot, Net, G17, Math2, PreClos, Signatur, DCold, None };

AtomKind atomKindOf(const std::string& name);
// History length an atom needs to exceed before it warms up; -1 for a placeholder.
int warmUpThreshold(AtomKind kind);

class Engine {
 public:
  Engine();

  // --- Inputs --------------------------------------------------------------------------------
  IntList ar_Stat;                        // spin history, oldest first
  std::vector<IntList> ar_AtomsBestComb;  // atom set (ten 0/1 flags) per recorded spin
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

  // Skip building debug text that a later spin of the same replay throws away. Turning it off
  // changes no result, only the work done; tests compare both ways.
  bool trimDebugWork = true;
  // Let a replayed spin reuse what an earlier step of the same replay worked out about a list
  // (its numbers as a bit set, its width, the chips staked) instead of scanning it again. Turning
  // it off changes no result, only the work done; tests compare both ways.
  bool reuseStepSummaries = true;

  // Resets slot numAtom (0..9), or all ten when negative; re-labels the placeholder slots.
  void initAtoms(int numAtom);
  void initOVERALL();
  // Rebuilds ar_AtomsTMP from the ready flags (always-bet flags of slots 1..3 follow them).
  void Init_AtomsTMP();
  // Sets the ready flags of slots 0..9 from ar_AtomsTMP.
  void SetAtomsTable();
  // Replays the whole history. main_prohod 1 takes each spin's atom set from ar_AtomsBestComb,
  // 0 keeps ar_AtomsTMP throughout. The caller shows debuginfo afterwards.
  void processCALC(int main_prohod);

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

 private:
  friend class AtomLane;
  // Which atoms keep their history line at spin s of n, given the atom set of spin s + 1.
  static std::uint32_t historyKept(int s, int n, const IntList& next);
  void newOverallMaximum(const Spin& sp);
  // Warms a slot up when its history is long enough, then runs and stakes it; false when it is
  // not in work yet.
  bool playAtom(int slot, const Spin& sp, IntList& prognoz);
  // What stakeAtom adds to the overall bet, for an atom a lane ran this spin.
  void addLaneStake(int slot);
  // Whether an atom's stake goes into the overall bet: it is the only atom, or among the top ones.
  bool feedsOverall(int slot) const;
  void decideDebugWork(Spin& sp, int main_prohod) const;
  std::uint64_t alwaysBets() const;  // ar_BetsAlways as a set

  // What stakeAtom leaves for the next scoring of a slot: bet_nums_RX as a set and the chips in
  // bet_money_ar. Only the replay fills it (replaying_), and initAtoms forgets it, so a step
  // called from outside always reads the records themselves.
  // In a replay stakeAtom hands the proposal to bet_nums_RX by swap, and bet_nums_ar, which must
  // hold the same list, is only written back when the replay ends (arFollowsRx).
  struct StakeCarry {
    bool valid = false;
    std::uint64_t rxBits = 0;
    int rxWidth = 0;
    int staked = 0;
    bool arFollowsRx = false;
  };
  // Writes back every list a carry stands in for, then forgets the carries.
  void settleCarries();

  // The replay's running view of the overall lists, so no step rescans them: ar_BetsAlways and the
  // numbers that may hold overall chips (both emptied every spin), and the overall proposal and
  // its copy as sets. Only the replay fills it; a step called from outside reads the records.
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
  ProposalTable proposals_;  // only the replay reads and fills it
  // Where runAtom reads and keeps proposals: the main engine's table when this engine runs a lane
  // (each thread then keeps only the kinds of its own atoms).
  ProposalTable* proposalSource_ = nullptr;
  ProposalTable& proposalTable() { return proposalSource_ ? *proposalSource_ : proposals_; }
  // Atoms a lane runs in this replay, and what it published for the spin being replayed.
  std::uint32_t laneSlots_ = 0;
  LaneWorkerSlot laneWorker_;
  const LaneSpin* laneSpin_ = nullptr;
  OverallCarry overallCarry_{};
  std::array<StakeCarry, cAtoms_click> stakeCarry_{};
  int tekLen_ = 0;
  std::array<AtomKind, cAtoms_click> kinds_{};
};

}  // namespace korvex
