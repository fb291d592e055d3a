// Fuzz target: the engine fed a history, a selection row per spin and the switches, all from the
// bytes (up to 400 spins). The last twelve prefixes of the history are replayed as the program
// replays them after each spin; the checks are those of the replay property tests: every stored
// spin is 0..36, no stake is negative, a spin pays 36 times what the previous advice staked on it,
// the overall credit grows by what the advice won minus what it staked, and a fresh engine given
// the same inputs comes to the same records.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/engine.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "engine fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvex;
  FuzzedDataProvider in(data, size);
  const int stopWin = in.PickValueInArray({2, 4, 10});
  const int angry = in.ConsumeBool() ? 1 : 0;
  const bool expert = in.ConsumeBool();
  IntList spins;
  std::vector<IntList> rows;
  IntList row(cAtoms_click, 1);
  while (in.remaining_bytes() > 0 && spins.size() < 400) {
    const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
    if (b >= 250 && in.remaining_bytes() > 0) {
      // A new selection row from here on, now and then a malformed one.
      const std::uint16_t bits = in.ConsumeIntegral<std::uint16_t>();
      row.assign(b == 255 ? bits % 12 : cAtoms_click, 0);
      for (std::size_t i = 0; i < row.size(); ++i) row[i] = (bits >> i) & 1;
      continue;
    }
    // Mostly valid spins; the rest are values a corrupted history could hold.
    spins.push_back(b < 222 ? b % 37 : static_cast<int>(b) - 240);
    rows.push_back(row);
  }
  if (spins.empty()) return 0;

  auto load = [&](Engine& e, std::size_t k) {
    e.ar_Stat.assign(spins.begin(), spins.begin() + static_cast<long>(k));
    e.ar_AtomsBestComb.assign(rows.begin(), rows.begin() + static_cast<long>(k));
    e.flag_StopWin = stopWin;
    e.flag_Angry = angry;
    e.fl_Expert = expert;
  };

  // The last kChecked prefixes are replayed one by one (the program's replay after each spin);
  // the credit they add up is checked against the records of the first of them.
  constexpr std::size_t kChecked = 12;
  const std::size_t from = spins.size() > kChecked ? spins.size() - kChecked : 0;
  Engine e;
  long long won = 0, staked = 0;
  MoneyArray previous{};
  int creditBefore = 0;
  if (from > 0) {
    load(e, from);
    e.processCALC(1);
    creditBefore = e.Bets_OVERALL.credit;
    previous = e.Bets_OVERALL.bet_money_ar;
  }
  for (std::size_t k = from + 1; k <= spins.size(); ++k) {
    load(e, k);
    e.processCALC(1);
    for (int s : e.ar_Stat) check(s >= 0 && s <= 36, "a spin outside 0..36 in the history");
    const int spin = e.ar_Stat[k - 1];
    check(e.tekWinOverall == 36 * previous[static_cast<std::size_t>(spin)], "a win is not 36 times the stake");
    won += e.tekWinOverall;
    for (int chips : e.Bets_OVERALL.bet_money_ar) {
      check(chips >= 0, "a negative overall stake");
      staked += chips;
    }
    for (const auto& a : e.Atom_DB) {
      for (int chips : a.bet_money_ar) check(chips >= 0, "a negative atom stake");
    }
    if (angry == 1) check(e.Bets_OVERALL.bet_nums_ar.size() <= 3, "more than three numbers when aggressive");
    previous = e.Bets_OVERALL.bet_money_ar;
  }
  check(e.Bets_OVERALL.credit - creditBefore == won - staked, "the overall credit is not wins minus stakes");

  Engine fresh;
  load(fresh, spins.size());
  fresh.processCALC(1);
  check(fresh.Bets_OVERALL.credit == e.Bets_OVERALL.credit, "a fresh replay gives another credit");
  check(fresh.Bets_OVERALL.bet_money_ar == e.Bets_OVERALL.bet_money_ar, "a fresh replay gives other stakes");
  check(fresh.Bets_OVERALL.dynamics_ar == e.Bets_OVERALL.dynamics_ar, "a fresh replay gives another credit series");
  check(fresh.debuginfo == e.debuginfo, "a fresh replay gives another debug text");
  for (std::size_t t = 0; t < cAtoms_click; ++t) {
    check(fresh.Atom_DB[t].credit == e.Atom_DB[t].credit, "a fresh replay gives an atom another credit");
  }
  return 0;
}
