/*
 * Turns amounts per number into chip clicks and chooses how to place them. A fill decomposes the
 * amounts, shuffles the entry indices and then groups them by chip value. For a top-up,
 * planPlacement comes first, its increases go through Init_DopPlane, and choosePlacement decides
 * from the result. Both Init methods rebuild the same _arTek_PLANE_mix, so the later call
 * determines the click order.
 */
#include "clicker/chips.h"

#include <string>

namespace korvex::clicker {

// These values and their order must match the chips of the profiles in calibration.cpp, because
// commandSlot derives button slots from them.
IntList Money_forOCR(int ocr) {
  switch (ocr) {
    case 1: return {1, 5, 10, 50, 100};
    case 2: return {1, 5, 10, 50, 250, 1000};
    case 3: return {2, 5, 10, 50, 250, 1000};
    case 4: return {1, 3, 5, 25, 100, 500};
    case 5: return {2, 3, 5, 25, 100, 500};
    default: return {};
  }
}

// Greedy from the largest chip down: 37 with chips 1, 5, 10, 50, 100 becomes three 10s, one 5 and
// two 1s. With 2 as the smallest chip, an amount of 3 gives one 2 and the last 1 is dropped.
BetList decompose(const Amounts& amounts, const IntList& chips) {
  BetList out;
  for (int n = 0; n < static_cast<int>(amounts.size()); ++n) {
    int rest = amounts[static_cast<std::size_t>(n)];
    if (rest <= 0) continue;
    for (auto v = chips.rbegin(); v != chips.rend(); ++v) {
      const int k = rest / *v;
      if (k > 0) {
        out.push_back({n, k, std::to_string(*v)});
        rest -= k * *v;
      }
    }
  }
  return out;
}

IntList ShuffleArray(IntList a, std::mt19937& rng) {
  const int len = static_cast<int>(a.size());
  for (int i = 0; i + 1 < len; ++i) {
    // Starting at i + 1 rules out swapping an element with itself, which is what makes the
    // permutation a single cycle.
    std::uniform_int_distribution<int> pick(i + 1, len - 1);
    const int n = pick(rng);
    std::swap(a[static_cast<std::size_t>(i)], a[static_cast<std::size_t>(n)]);
  }
  return a;
}

BetList clickOrder(const BetList& entries, const IntList& chips, const IntList& order) {
  BetList out;
  for (auto v = chips.rbegin(); v != chips.rend(); ++v) {
    for (int idx : order) {
      const TBet& e = entries.at(static_cast<std::size_t>(idx));
      if (std::stoi(e.cointype) == *v) out.push_back(e);
    }
  }
  return out;
}

void ClickQueues::fill(BetList& list, const Amounts& amounts, int reg, std::mt19937& rng) {
  list.clear();
  const IntList chips = Money_forOCR(reg);
  _cointype = 1;
  _sum_bet = 0;
  list = decompose(amounts, chips);
  IntList order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  order = ShuffleArray(std::move(order), rng);
  _arTek_PLANE_mix = clickOrder(list, chips, order);
}

void ClickQueues::Init_TekPlane(const Amounts& amounts, int reg, std::mt19937& rng) {
  fill(_arTek_PLANE, amounts, reg, rng);
}

void ClickQueues::Init_DopPlane(const Amounts& amounts, int reg, std::mt19937& rng) {
  fill(_arOnlyBig, amounts, reg, rng);
}

bool sameBets(const BetList& a, const BetList& b) { return a == b; }

PlacementPlan planPlacement(const BetList& tek, const BetList& old, const Amounts& money,
                            const Amounts& moneyOld) {
  PlacementPlan plan;
  plan.sameAsLast = !tek.empty() && sameBets(tek, old);
  plan.onlyIncreased = true;
  int oldSum = 0;
  for (int v : moneyOld) oldSum += v;
  // When this comparison is skipped, onlyIncreased stays true with a count of 0, which is why
  // wantsTopUp tests both.
  if (!tek.empty() && !old.empty() && oldSum > 0 && !plan.sameAsLast) {
    for (std::size_t n = 0; n < money.size(); ++n) {
      if (money[n] < moneyOld[n]) {
        plan.onlyIncreased = false;
        break;
      }
      if (money[n] > moneyOld[n]) {
        ++plan.increasedCount;
        plan.increases[n] = money[n] - moneyOld[n];
      }
    }
  }
  return plan;
}

// onlyBig must belong to this plan: onlyIncreased is also true when nothing was compared, so a
// list left from an earlier spin would select a top-up.
PlacementKind choosePlacement(const PlacementPlan& plan, const BetList& onlyBig) {
  if (plan.sameAsLast) return PlacementKind::RepeatOnly;
  if (plan.onlyIncreased && !onlyBig.empty()) return PlacementKind::TopUp;
  return PlacementKind::Full;
}

}  // namespace korvex::clicker
