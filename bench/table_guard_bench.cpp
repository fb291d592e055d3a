// Cost of the table guard on a 1920 × 1080 screen (the fake port, whose copy is a plain memory
// copy): the check before a placement (goal: 5 ms), the search of the whole desktop (goal: 100 ms,
// one thread) for a table moved far, for a table that is not there and for two tables, and taking
// the reference at calibration. The screens are drawn as the guard's tests draw them; the argument
// 10 is the table at its drawn size, 18 the table 1.8 times larger.
#include <benchmark/benchmark.h>

#include <string>

#include "clicker/table_guard.h"
#include "drawn_table.h"
#include "platform/screen_fake.h"

namespace {

using namespace korvex;
using clicker::TableLook;
namespace drawn = korvex::clicker::testing;

constexpr int kW = 1920, kH = 1080;
constexpr int kTableX = 340, kTableY = 290;
const drawn::TableState kCalibrated{{}, -1, 17, 0};
const drawn::TableState kLater{{17, 4, 22, 29, 8, 33, 0, 14, 26, 36, 11, 19}, 14, 29, 6};

platform::RgbImage screenWithTable(int x, int y, const drawn::TableState& state, double scale = 1.0) {
  return drawn::drawScreen(kW, kH, [&](cairo_t* cr) {
    drawn::drawBrowser(cr, x - 40, y - 90, 1000 * scale, 620 * scale);
    drawn::drawTable(cr, x, y, state, scale);
  });
}

// The reference of the table drawn `scale` times its size at the calibrated place.
clicker::TableReference referenceAt(double scale) {
  platform::FakeScreen screen(screenWithTable(kTableX, kTableY, kCalibrated, scale));
  const drawn::TablePlaces places = drawn::placesOf(kTableX, kTableY, scale);
  std::string why;
  return clicker::captureReference(screen, clicker::guardedPoints(places.calibration), places.result, why);
}

const clicker::TableReference& reference() {
  static const clicker::TableReference ref = referenceAt(1.0);
  return ref;
}

void expect(benchmark::State& state, const TableLook& look, TableLook::Kind kind) {
  if (look.kind != kind)
    state.SkipWithError(
        (std::string("unexpected answer: ") + clicker::kindName(look.kind) + ", " + look.why).c_str());
}

// The table as drawn (699 x 323 pixels compared) and 1.8 times larger, as a client filling a
// large window shows it (1219 x 542).
void BM_CheckInPlace(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 10.0;
  platform::FakeScreen screen(screenWithTable(kTableX, kTableY, kLater, scale));
  const clicker::TableReference ref = referenceAt(scale);
  for (auto _ : state) {
    const TableLook look = clicker::checkTable(screen, ref);
    benchmark::DoNotOptimize(look.score);
    expect(state, look, TableLook::Kind::InPlace);
  }
  state.counters["reference_kB"] = static_cast<double>(ref.bytes()) / 1000.0;
  state.counters["width"] = ref.rect.width;
  state.counters["height"] = ref.rect.height;
}
BENCHMARK(BM_CheckInPlace)->Arg(10)->Arg(18)->Unit(benchmark::kMillisecond);

// A table moved by two pixels: the check sees it at once, without the pixel-over comparisons.
void BM_CheckMoved(benchmark::State& state) {
  platform::FakeScreen screen(screenWithTable(kTableX + 2, kTableY, kLater));
  for (auto _ : state) {
    const TableLook look = clicker::checkTable(screen, reference());
    benchmark::DoNotOptimize(look.score);
    expect(state, look, TableLook::Kind::NotFound);
  }
}
BENCHMARK(BM_CheckMoved)->Unit(benchmark::kMillisecond);

void BM_FindMovedFar(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 10.0;
  platform::FakeScreen screen(screenWithTable(kTableX - 200, kTableY - 150, kLater, scale));
  const clicker::TableReference ref = referenceAt(scale);
  for (auto _ : state) {
    const TableLook look = clicker::findTable(screen, ref);
    benchmark::DoNotOptimize(look.dx);
    expect(state, look, TableLook::Kind::Moved);
  }
}
BENCHMARK(BM_FindMovedFar)->Arg(10)->Arg(18)->Unit(benchmark::kMillisecond);

void BM_FindNothing(benchmark::State& state) {
  platform::FakeScreen screen(drawn::drawScreen(kW, kH, [](cairo_t* cr) {
    drawn::drawBrowser(cr, 300, 200, 1000, 620);
    drawn::drawOtherPage(cr, 300, 238, 1000, 582);
  }));
  for (auto _ : state) {
    const TableLook look = clicker::findTable(screen, reference());
    benchmark::DoNotOptimize(look.score);
    expect(state, look, TableLook::Kind::NotFound);
  }
}
BENCHMARK(BM_FindNothing)->Unit(benchmark::kMillisecond);

void BM_FindTwoTables(benchmark::State& state) {
  platform::FakeScreen screen(drawn::drawScreen(kW, kH, [](cairo_t* cr) {
    drawn::drawBrowser(cr, 20, 260, 1880, 600);
    drawn::drawTable(cr, 60, 350, kLater);
    drawn::drawTable(cr, 1000, 350, kLater);
  }));
  for (auto _ : state) {
    const TableLook look = clicker::findTable(screen, reference());
    benchmark::DoNotOptimize(look.score);
    expect(state, look, TableLook::Kind::Ambiguous);
  }
}
BENCHMARK(BM_FindTwoTables)->Unit(benchmark::kMillisecond);

void BM_TakeReference(benchmark::State& state) {
  platform::FakeScreen screen(screenWithTable(kTableX, kTableY, kCalibrated));
  const drawn::TablePlaces places = drawn::placesOf(kTableX, kTableY);
  const auto points = clicker::guardedPoints(places.calibration);
  for (auto _ : state) {
    std::string why;
    const auto ref = clicker::captureReference(screen, points, places.result, why);
    benchmark::DoNotOptimize(ref.tilesX);
  }
}
BENCHMARK(BM_TakeReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
