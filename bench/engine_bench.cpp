// Cost of the prediction engine with all ten atoms over random histories of 100 to 10,000 spins.
// The engine keeps the replay's state and runs only the steps an input requires, so each input is
// measured as the program meets it: one more spin, an undo, a switch (a replay from the first spin,
// with the history-only strategies' proposals kept), an expert-style sweep of trial passes. "Cold"
// cases change the first spin, so nothing kept applies.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/engine.h"

namespace {

// Every size replays a prefix of the same random history, so sizes compare like with like.
korvex::Engine engineWithHistory(int spins) {
  korvex::Engine e;
  std::mt19937 rng(17);
  for (int i = 0; i < spins; ++i) e.ar_Stat.push_back(static_cast<int>(rng() % 37));
  e.ar_AtomsBestComb.assign(static_cast<std::size_t>(spins), korvex::IntList(korvex::cAtoms_click, 1));
  return e;
}

// Switches the first spin between two values, so nothing kept from the last replay applies.
void changeFirstSpin(korvex::Engine& e) {
  e.ar_Stat.set(0, e.ar_Stat[0] == 0 ? 1 : 0);
}

void BM_MainReplayAllAtomsCold(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    changeFirstSpin(e);
    e.processCALC(1);
    benchmark::DoNotOptimize(e.Bets_OVERALL.credit);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MainReplayAllAtomsCold)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// What entering a spin costs: the history was replayed before, one spin is added.
void BM_MainReplayAfterOneMoreSpin(benchmark::State& state) {
  const int spins = static_cast<int>(state.range(0));
  korvex::Engine e = engineWithHistory(spins);
  const int last = e.ar_Stat.back();
  for (auto _ : state) {
    state.PauseTiming();
    e.ar_Stat.pop_back();
    e.processCALC(1);
    e.ar_Stat.push_back(last);
    state.ResumeTiming();
    e.processCALC(1);
    benchmark::DoNotOptimize(e.Bets_OVERALL.credit);
  }
}
BENCHMARK(BM_MainReplayAfterOneMoreSpin)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// An undo: the newest spin goes, the state saved after the one before comes back.
void BM_UndoAfterASpin(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(static_cast<int>(state.range(0)));
  e.processCALC(1);
  const int last = e.ar_Stat.back();
  for (auto _ : state) {
    e.ar_Stat.pop_back();
    e.ar_AtomsBestComb.pop_back();
    e.processCALC(1);
    benchmark::DoNotOptimize(e.Bets_OVERALL.credit);
    state.PauseTiming();
    e.ar_Stat.push_back(last);
    e.ar_AtomsBestComb.push_back(korvex::IntList(korvex::cAtoms_click, 1));
    e.processCALC(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UndoAfterASpin)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Twenty undos in a row and a spin: past the last few saved states, back from a sparser one.
void BM_TwentyUndosThenASpin(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(10000);
  e.processCALC(1);
  korvex::IntList tail(e.ar_Stat.end() - 21, e.ar_Stat.end());
  for (auto _ : state) {
    for (int k = 0; k < 21; ++k) {
      e.ar_Stat.pop_back();
      e.ar_AtomsBestComb.pop_back();
      e.processCALC(1);
    }
    e.ar_Stat.push_back(tail[0]);
    e.ar_AtomsBestComb.push_back(korvex::IntList(korvex::cAtoms_click, 1));
    e.processCALC(1);
    benchmark::DoNotOptimize(e.Bets_OVERALL.credit);
    state.PauseTiming();
    for (std::size_t k = 1; k < tail.size(); ++k) {
      e.ar_Stat.push_back(tail[k]);
      e.ar_AtomsBestComb.push_back(korvex::IntList(korvex::cAtoms_click, 1));
    }
    e.processCALC(1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TwentyUndosThenASpin)->Unit(benchmark::kMillisecond);

// A switch (aggressive on or off) changes the state before the first spin: a replay from spin 0,
// on one thread, with the history-only strategies' proposals kept from the runs before.
void BM_SwitchChangeReplay(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(static_cast<int>(state.range(0)));
  e.processCALC(1);
  for (auto _ : state) {
    e.flag_Angry ^= 1;
    e.processCALC(1);
    benchmark::DoNotOptimize(e.Bets_OVERALL.credit);
  }
}
BENCHMARK(BM_SwitchChangeReplay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// What an expert review costs: the fixed set, then each of the other slots tried in turn.
void runSweep(korvex::Engine& e) {
  korvex::IntList trial{0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
  e.ar_AtomsTMP = trial;
  e.processCALC(0);
  int best = e.Bets_OVERALL.credit;
  for (int j : {0, 4, 5, 6, 7, 8, 9}) {
    e.ar_AtomsTMP = trial;
    e.ar_AtomsTMP[static_cast<std::size_t>(j)] = 1;
    e.processCALC(0);
    if (e.Bets_OVERALL.credit >= best) {
      best = e.Bets_OVERALL.credit;
      trial[static_cast<std::size_t>(j)] = 1;
    }
  }
  // Pad to eleven passes: a review runs up to eleven trial replays.
  for (int k = 0; k < 3; ++k) {
    e.ar_AtomsTMP = trial;
    e.processCALC(0);
  }
  benchmark::DoNotOptimize(best);
}

// The sweep as the program runs it, after the main pass over the same history.
void BM_ExpertSweep1000(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(1000);
  e.processCALC(1);
  for (auto _ : state) runSweep(e);
}
BENCHMARK(BM_ExpertSweep1000)->Unit(benchmark::kMillisecond);

void BM_ExpertSweep1000Cold(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(1000);
  for (auto _ : state) {
    changeFirstSpin(e);
    runSweep(e);
  }
}
BENCHMARK(BM_ExpertSweep1000Cold)->Unit(benchmark::kMillisecond);

// The sweep at 10,000 spins after one more spin, as a number click with expert mode on meets it.
void BM_ExpertSweepAfterASpin10000(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(10000);
  e.processCALC(1);
  runSweep(e);
  std::mt19937 rng(5);
  for (auto _ : state) {
    e.ar_Stat.push_back(static_cast<int>(rng() % 37));
    e.ar_AtomsBestComb.push_back(korvex::IntList(korvex::cAtoms_click, 1));
    runSweep(e);
    e.processCALC(1);
  }
}
BENCHMARK(BM_ExpertSweepAfterASpin10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
