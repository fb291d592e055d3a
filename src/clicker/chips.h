// Chip decomposition and click order: turns an amount per number into chip clicks (largest chip
// first, remainders below the smallest chip dropped) and orders them by chip value with the numbers
// of each chip shuffled; and the choice between repeat only, top-up and full placement.
// Plain data and functions: the random draws come from the caller's generator.
#pragma once

#include <array>
#include <random>
#include <string>
#include <vector>

namespace korvex::clicker {

using IntList = std::vector<int>;
using Amounts = std::array<int, 37>;  // amount per number 0..36, in the profile's smallest unit

// One chip-click entry: click cell wNUM clBET times with the chip cointype.
struct TBet {
  int wNUM = 0;
  int clBET = 0;
  std::string cointype;  // the chip value in decimal; also the command selecting its button
  bool operator==(const TBet&) const = default;
};
using BetList = std::vector<TBet>;

// The chip values of profile ocr (1..5), ascending; empty for any other value.
IntList Money_forOCR(int ocr);

// The entries of `amounts` with `chips` (ascending): numbers ascending, larger chip first per number.
BetList decompose(const Amounts& amounts, const IntList& chips);

// Sattolo's shuffle: a single-cycle permutation, so with two or more elements none keeps its place.
// Each draw is uniform on i + 1 .. L − 1 from `rng`.
IntList ShuffleArray(IntList a, std::mt19937& rng);

// The click order of `entries`: grouped by chip value, largest first; within a group, in the order
// the shuffled index list `order` names them.
BetList clickOrder(const BetList& entries, const IntList& chips, const IntList& order);

// The clicker's bet lists.
struct ClickQueues {
  BetList _arTek_PLANE;      // decomposition of the current advice
  BetList _arOnlyBig;        // decomposition of the increases over the previous advice
  BetList _arTek_PLANE_mix;  // the click order, rebuilt by every decomposition
  BetList _arTek_PLANE_OLD;  // the decomposition last placed in full
  int _sum_bet = 0;
  int _cointype = 1;

  // Fill _arTek_PLANE (or _arOnlyBig) from `amounts` with the chips of profile `reg`, and rebuild
  // the click order from it.
  void Init_TekPlane(const Amounts& amounts, int reg, std::mt19937& rng);
  void Init_DopPlane(const Amounts& amounts, int reg, std::mt19937& rng);

  void clear() { *this = ClickQueues{}; }

 private:
  void fill(BetList& list, const Amounts& amounts, int reg, std::mt19937& rng);
};

// --- Placement choice -----------------------------------------------------------------------
enum class PlacementKind { RepeatOnly, TopUp, Full };

struct PlacementPlan {
  PlacementKind kind = PlacementKind::Full;
  bool sameAsLast = false;
  bool onlyIncreased = false;
  int increasedCount = 0;
  Amounts increases{};
};

// Compares a new decomposition with the last full placement, and the new amounts with those of the
// spin just played. The walk over the numbers stops at the first decrease, so `increases` is only
// meaningful while `onlyIncreased` holds.
PlacementPlan planPlacement(const BetList& tek, const BetList& old, const Amounts& money,
                            const Amounts& moneyOld);

// Whether the increases should be decomposed (the advice only grew, on at least one number).
inline bool wantsTopUp(const PlacementPlan& plan) { return plan.onlyIncreased && plan.increasedCount > 0; }

// The placement to play once the increases have been decomposed into `onlyBig` (empty when they
// were not, or when they lie below the smallest chip).
PlacementKind choosePlacement(const PlacementPlan& plan, const BetList& onlyBig);

bool sameBets(const BetList& a, const BetList& b);

}  // namespace korvex::clicker
