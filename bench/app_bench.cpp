// Cost of one number click with a long history: all ten atoms on, expert mode on, headless on
// the virtual clock, to the end of the click's handler. The click runs the expert review (trial
// passes) and the main calculation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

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

// A session of clicks from 10,000 recorded spins on: each click adds a spin, as the program meets
// it. Reports the median click besides the mean.
void BM_NumberClickExpertSession10000(benchmark::State& state) {
  korvex::scene::VirtualClock clock;
  korvex::scene::Runtime rt(clock);
  korvex::app::TForm1 form(rt, {.cBot_con = 0, .randomSeed = 3});
  form.Form3DCreate();
  std::mt19937 rng(10000);
  for (int i = 0; i < 10000; ++i) form.engine.ar_Stat.push_back(static_cast<int>(rng() % 37));
  form.engine.ar_AtomsBestComb.assign(10000, korvex::IntList(korvex::cAtoms_click, 1));
  for (std::size_t i = 0; i < korvex::cAtoms_click; ++i) form.engine.Atoms[i].ready = true;
  form.engine.fl_Expert = true;
  auto click = [&] {
    if (form.botMainMenu != 1) rt.clickObject("btnSpins");
    rt.clickObject("pln" + std::to_string(rng() % 37));
  };
  click();  // the first click replays the history once for each atom set it tries

  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    if (form.botMainMenu != 1) rt.clickObject("btnSpins");
    const std::string cell = "pln" + std::to_string(rng() % 37);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    rt.clickObject(cell);
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
  state.counters["median_ms"] = times.empty() ? 0.0 : times[times.size() / 2];
  state.counters["spins"] = static_cast<double>(form.engine.ar_Stat.size());
  state.counters["kept_replays"] = form.engine.kept().folds;  // the main one and one per atom set tried
}
BENCHMARK(BM_NumberClickExpertSession10000)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
