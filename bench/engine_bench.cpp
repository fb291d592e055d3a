// Replay cost of the prediction engine: one main pass with all ten atoms over random histories of
// 100, 1,000 and 10,000 spins, and an expert-style sweep (eleven trial passes) at 1,000 spins.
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

void BM_MainReplayAllAtoms(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    e.processCALC(1);
    benchmark::DoNotOptimize(e.Bets_OVERALL.credit);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MainReplayAllAtoms)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

// What an expert review costs: the fixed set, then each of the other slots tried in turn.
void BM_ExpertSweep1000(benchmark::State& state) {
  korvex::Engine e = engineWithHistory(1000);
  for (auto _ : state) {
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
}
BENCHMARK(BM_ExpertSweep1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
