// Stakes: the stake rule of one warmed-up atom (sleep, chips, stop-loss, hand-over to the overall
// bet) and the overall bet (sizing, aggressive filter, global and overall limits).
#include "stakes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

#include "helpers.h"
#include "replay_step.h"

namespace korvex {

void exchangeSortDescending(std::vector<std::pair<int, int>>& pairs) {
  exchangeSortLeading(pairs, pairs.size());
}

void exchangeSortLeading(std::span<std::pair<int, int>> pairs, std::size_t leading) {
  const std::size_t count = pairs.size();
  for (std::size_t i = 0; i + 1 < count && i < leading; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      if (pairs[i].second < pairs[j].second) std::swap(pairs[i], pairs[j]);
    }
  }
}

namespace {
// 4x4 stakes each listing of a number from its group weight: every group member that the list
// holds gets that stake once per listing. Returns the chips placed.
int stakeFourByFour(tAtom_DB& a, std::span<const int> listings, int wb) {
  std::array<int, kNumbers> count{};  // listings per number (the list holds table numbers)
  for (int x : listings) ++count[static_cast<std::size_t>(x)];
  int total = 0;
  for (std::size_t g = 0; g < a.ar4x4.size(); ++g) {
    const IntList& group = a.ar4x4[g];
    const IntList* weights = g < a.ar4x4bet.size() ? &a.ar4x4bet[g] : nullptr;
    for (std::size_t p = 0; p < group.size(); ++p) {
      const int x = group[p];
      if (x < 0 || x >= kNumbers || count[static_cast<std::size_t>(x)] == 0) continue;
      int stake = 1;
      if (weights != nullptr && p < weights->size()) {
        stake = bet5(static_cast<std::int64_t>((*weights)[p]) + wb, a.cAnPlenMax);
      }
      stake = std::max(1, stake) * count[static_cast<std::size_t>(x)];
      a.bet_money_ar[static_cast<std::size_t>(x)] += stake;
      total += stake;
    }
  }
  return total;
}
}  // namespace

std::uint64_t Engine::alwaysBets() const {
  if (overallCarry_.valid) return overallCarry_.always;
  std::uint64_t always = 0;
  for (int x : ar_BetsAlways) always |= std::uint64_t{1} << x;
  return always;
}

void Engine::stakeAtom(int slot, const Spin& sp) {
  tAtom_DB& a = Atom_DB[static_cast<std::size_t>(slot)];
  tBets_OVERALL& o = Bets_OVERALL;
  DebugText debug(debuginfo, sp.keepsDebug);
  StakeCarry& carry = stakeCarry_[static_cast<std::size_t>(slot)];

  a.bet_nums_RX.clear();
  // In a replay the carry knows when the scoring has left no chips (clearing costs more than asking).
  if (!(carry.valid && carry.staked == 0)) a.bet_money_ar.fill(0);
  a.width_bet = 0;
  if (a.bet_nums_ar.empty()) {
    carry = StakeCarry{replaying_, 0, 0, 0};
    return;
  }

  carry.valid = false;
  if (replaying_) {
    a.bet_nums_RX.swap(a.bet_nums_ar);  // bet_nums_ar follows it until the replay ends
  } else {
    a.bet_nums_RX = a.bet_nums_ar;
  }
  const IntList& listed = a.bet_nums_RX;  // the proposal
  const RecalledSet& recalled = recalledSet_[static_cast<std::size_t>(slot)];
  const NumberSet bets = replaying_ && recalled.recalled ? NumberSet{recalled.bits, bitCount(recalled.bits)}
                                                         : numberSetOf(listed);
  if (a.always_run) {
    std::uint64_t always = alwaysBets();
    if ((bets.bits & ~always) != 0) {
      for (int x : listed) {
        if (always & (std::uint64_t{1} << x)) continue;
        ar_BetsAlways.push_back(x);
        always |= std::uint64_t{1} << x;
      }
    }
    overallCarry_.always = always;
  }
  a.width_bet = bets.width;
  if (debug.on()) {
    debug << " \xE2\x98\x98" << a.WL.tail(0, 20) << " \xE2\x98\x98(" << a.width_bet << ")"
          << a.WL.tail(a.width_bet, 20) << "\r\n";
  }

  int total = 0;  // chips placed, all numbers together
  if (a.width_bet != 0) {
    const int width = a.width_bet;
    const int bonus = a.cre_max > 500 ? flag_StopWin : 0;
    const int wb = std::max(1, floorDivByWidth(a.bet_comb, width));
    int tek_bet = std::max(1, bet5(static_cast<std::int64_t>(wb) * a.coin_4W + bonus, a.cAnPlenMax));
    const int sdvig = std::max(1, floorDivByWidth(37, width));
    if (!a.always_run) {
      // Asleep after a run of misses of this width, real or virtual.
      if (a.WL.winsInLast(width, 5) == 0) tek_bet = 1;
      if (a.WL.winsInLast(width, sdvig) == 0) tek_bet = 0;
    }
    a.sleepA = tek_bet < 1 ? 1 : 0;

    if (tek_bet > 0) {
      if (a.ar4x4.empty()) {
        for (int x : listed) a.bet_money_ar[static_cast<std::size_t>(x)] += tek_bet;
        total = tek_bet * static_cast<int>(listed.size());
      } else {
        total = stakeFourByFour(a, listed, wb);
      }
    }

    const bool toOverall = feedsOverall(slot);
    if (toOverall) {
      debug << " $" << tek_bet << "\xE2\x9C\x85" << width;  // "✅"
    } else {
      debug << " \xE2\x9D\x8C";  // " ❌"
    }

    if (a.credit - total > a.stop_loss) {
      a.credit -= total;
      if (toOverall && total != 0) {
        // Each number once, however often it is listed.
        overallCarry_.chipped |= bets.bits;
        for (std::uint64_t rest = bets.bits; rest != 0; rest &= rest - 1) {
          const auto x = static_cast<std::size_t>(std::countr_zero(rest));
          o.bet_money_ar[x] += a.bet_money_ar[x];
        }
      }
    } else {
      // The stop-loss refuses the bet and restarts the atom's targets from its credit.
      DebugText(a.debug_histA, sp.keepsHistoryOf(slot)) << "\xE2\x96\xBC ";  // "▼ "
      a.cAtom_win = 500;
      a.cAtom_loss = -400;
      a.bet_comb = 1;
      a.bet_win = 1;
      a.creditZ = a.credit;
      a.stop_win = a.creditZ + 500;
      a.stop_loss = a.creditZ - 400;
      a.bet_money_ar.fill(0);
      total = 0;
    }
    if (a.credit < -1000) DebugText(a.debug_histA, sp.keepsHistoryOf(slot)) << "\xE2\x98\xA0 ";  // "☠ "
    a.cre_finish = a.credit;
    a.dynamics_ar.push_back(a.credit);
    if (a.credit < a.cre_min) a.cre_min = a.credit;
  }
  if (cur_atom == slot) debug << " \xE2\x99\x9B" << a.debug_histA;  // " ♛"
  // The proposal stays listed only when chips were placed on it (a list is never zero wide).
  if (total == 0) a.bet_nums_ar.clear();
  const bool arFollowsRx = replaying_ && total != 0;
  carry = StakeCarry{replaying_, bets.bits, bets.width, total, arFollowsRx};
}

bool Engine::feedsOverall(int slot) const {
  return cur_atom != -1 || in_array(slot, top_3Atoms);
}

void Engine::combineOverall(const Spin& sp) {
  tBets_OVERALL& o = Bets_OVERALL;
  DebugText hist(o.debug_histO, sp.keepsOverallHistory);
  auto& money = o.bet_money_ar;

  int dop = 0;
  if (o.cre_max > 0) dop = static_cast<int>(std::floor((o.stop_win - o.credit) / 35.0 + 1.0));

  // Numbers that may hold chips: in a replay the carry knows, otherwise every number. Walked in
  // ascending order, as the lists want.
  constexpr std::uint64_t kAllNumbers = (std::uint64_t{1} << kNumbers) - 1;
  const std::uint64_t candidates = overallCarry_.valid ? overallCarry_.chipped : kAllNumbers;
  auto chipsOf = [&](std::uint64_t rest) -> int& {
    return money[static_cast<std::size_t>(std::countr_zero(rest))];
  };

  int width = 0;
  for (std::uint64_t rest = candidates; rest != 0; rest &= rest - 1) width += chipsOf(rest) > 0 ? 1 : 0;
  o.width_bet = width;

  std::uint64_t filter = ~std::uint64_t{0};  // numbers the aggressive switch lets through
  std::uint64_t proposed = 0;                // bet_nums_RX as a set
  if (width > 0) {
    const std::uint64_t always = alwaysBets();
    const int alwaysCount = static_cast<int>(ar_BetsAlways.size());
    const int alwaysCap = alwaysCount < 3 ? 50 : alwaysCount <= 6 ? 25 : 10;
    const bool recentWin = o.WL.winsInLast(width, 5) != 0;
    // Each number's share of the progression, divided once rather than per number.
    const std::int64_t alwaysShare = alwaysCount > 0 ? floorDivByWidth(o.bet_combO, alwaysCount) : 0;
    const std::int64_t share = floorDivByWidth(o.bet_combO, width);
    o.bet_nums_ar.clear();
    for (std::uint64_t rest = candidates; rest != 0; rest &= rest - 1) {
      int& chips = chipsOf(rest);
      if (chips <= 0) continue;
      const int i = std::countr_zero(rest);
      o.bet_nums_ar.push_back(i);
      proposed |= std::uint64_t{1} << i;
      if (cur_atom != -1) continue;  // a single atom's own stakes pass through
      if (always & (std::uint64_t{1} << i)) {
        chips = bet5(alwaysShare + chips + dop, alwaysCap);
      } else if (recentWin) {
        chips = bet5(share + chips + dop, o.cAnPlenMaxO);
      } else {
        chips = 0;
      }
    }
    o.bet_nums_RX = o.bet_nums_ar;
    if (flag_Angry == 1) {
      std::vector<std::pair<int, int>> amounts;
      for (int i = 0; i < kNumbers; ++i) {
        if (money[static_cast<std::size_t>(i)] > 0)
          amounts.emplace_back(i, money[static_cast<std::size_t>(i)]);
      }
      exchangeSortDescending(amounts);
      filter = 0;
      for (std::size_t k = 0; k < amounts.size() && k < 3; ++k)
        filter |= std::uint64_t{1} << amounts[k].first;
    }
  }

  o.bet_nums_ar.clear();
  int total = 0;
  std::uint64_t placed = 0;
  for (std::uint64_t rest = candidates; rest != 0; rest &= rest - 1) {
    int& chips = chipsOf(rest);
    if (chips <= 0) continue;
    const int i = std::countr_zero(rest);
    if (flag_Angry == 0 || (filter & (std::uint64_t{1} << i))) {
      total += chips;
      o.bet_nums_ar.push_back(i);
      placed |= std::uint64_t{1} << i;
    } else {
      chips = 0;
    }
  }
  if (total == 0) o.bet_nums_ar.clear();

  auto cancelBet = [&] {
    o.bet_nums_ar.clear();
    money.fill(0);
    total = 0;
  };
  const char* kSkull = "\xE2\x98\xA0 ";  // "☠ "
  ch_kill = " ";
  if (o.credit - total < o.stop_global_loss) {
    if (cur_atom == -1) {
      cancelBet();
      o.bet_combO = 1;
      o.bet_winO = 1;
      o.cAnPlenMaxO = 5;
    } else {
      o.stop_global_loss = o.credit - 1000;
    }
    ch_kill = kSkull;
    hist << ch_kill;
  }
  if (o.credit < -950) ch_kill = kSkull;
  if (o.credit >= o.stop_global_win) {
    if (cur_atom == -1) {
      cancelBet();
      o.bet_combO = 1;
      o.bet_winO = 1;
    }
    o.stop_global_win = o.credit + 1000;
    ch_kill = "\xE2\x9D\xA4\xEF\xB8\x8F";  // "❤️"
    hist << ch_kill;
  }
  if (o.credit > 950) ch_kill = "\xE2\x9D\xA4 ";  // "❤ "
  if (o.credit - total < o.stop_loss) {
    hist << "\xE2\x96\xBC ";  // "▼ "
    cancelBet();
    o.bet_combO = 1;
    o.bet_winO = 1;
    o.stop_win = o.credit + 200;
    if (flag_StopWin == 4) {
      o.stop_loss = o.credit - 1000;
    } else if (flag_StopWin == 10) {
      o.stop_loss = -1000;
    } else {
      o.stop_loss = o.credit - 400;
    }
    if (o.stop_loss < -1000) o.stop_loss = -1000;
  }
  o.credit -= total;
  if (o.credit < o.cre_min) o.cre_min = o.credit;
  o.dynamics_ar.push_back(o.credit);
  o.cre_finish = o.credit;
  if (width > 0) overallCarry_.rxBits = proposed;
  overallCarry_.arBits = o.bet_nums_ar.empty() ? 0 : placed;
}

}  // namespace korvex
