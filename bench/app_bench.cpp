// Cost of one number click with a long history: 1,000 spins recorded, all ten atoms on, expert
// mode on, headless on the virtual clock. The click runs the expert review and the replays.
#include <benchmark/benchmark.h>

#include <random>

#include "app/tform1.h"
#include "scene/clock.h"
#include "scene/runtime.h"

namespace {

void BM_NumberClickExpert1000(benchmark::State& state) {
  korvex::scene::VirtualClock clock;
  korvex::scene::Runtime rt(clock);
  korvex::app::TForm1 form(rt, {.cBot_con = 0, .randomSeed = 3});
  form.Form3DCreate();
  std::mt19937 rng(1000);
  for (int i = 0; i < 1000; ++i) form.engine.ar_Stat.push_back(static_cast<int>(rng() % 37));
  form.engine.ar_AtomsBestComb.assign(1000, korvex::IntList(korvex::cAtoms_click, 1));
  for (std::size_t i = 0; i < korvex::cAtoms_click; ++i) form.engine.Atoms[i].ready = true;
  form.engine.fl_Expert = true;

  for (auto _ : state) {
    state.PauseTiming();
    if (form.botMainMenu != 1) rt.clickObject("btnSpins");
    state.ResumeTiming();

    rt.clickObject("pln17");

    state.PauseTiming();
    form.engine.ar_Stat.resize(1000);  // back to the same history, without a recalculation
    form.engine.ar_AtomsBestComb.resize(1000);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NumberClickExpert1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
