// Cost of reading one result box: a 120×60 box against a full glyph book (every number learned in
// kGlyphsPerNumber pictures of near sizes, so none is passed over for its size). Reading follows
// each capture, and the two together should stay well within 5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "drawn_box.h"
#include "platform/screen.h"
#include "reading/glyph_reader.h"

namespace {

using korvex::reading::BoxColour;
using korvex::reading::colourOfNumber;
using korvex::reading::GlyphBook;
namespace drawn = korvex::reading::testing;

drawn::Drawing boxOf(int n, drawn::Font font, int size) {
  drawn::Drawing d{.font = font, .size = size, .number = n, .width = 120, .height = 60};
  d.background = colourOfNumber(n) == BoxColour::Red     ? drawn::kRed
                 : colourOfNumber(n) == BoxColour::Green ? drawn::kGreen
                                                         : drawn::kBlack;
  return d;
}

const GlyphBook& fullBook() {
  static const GlyphBook book = [] {
    GlyphBook b;
    const drawn::Font sans{"DejaVu Sans", false};
    const std::pair<drawn::Font, int> pictures[] = {
        {sans, 34}, {sans, 36}, {{"DejaVu Sans", true}, 35}, {{"DejaVu Sans Condensed", false}, 37}};
    for (int n = 0; n <= 36; ++n) {
      for (const auto& [font, size] : pictures) b.learn(n, drawn::draw(boxOf(n, font, size)));
    }
    return b;
  }();
  return book;
}

void BM_ReadBox(benchmark::State& state) {
  const GlyphBook& book = fullBook();
  drawn::Drawing d = boxOf(static_cast<int>(state.range(0)), {"DejaVu Sans", false}, 36);
  d.dx = 1.5;
  d.noiseSeed = 7;
  const auto box = drawn::draw(d);
  for (auto _ : state) {
    const auto r = book.read(box);
    benchmark::DoNotOptimize(r.best);
  }
  state.counters["glyphs"] = static_cast<double>(book.glyphCount());
}
BENCHMARK(BM_ReadBox)->Arg(7)->Arg(28)->Unit(benchmark::kMicrosecond);

void BM_InkOfBox(benchmark::State& state) {
  drawn::Drawing d = boxOf(28, {"DejaVu Sans", false}, 36);
  d.noiseSeed = 7;
  const auto box = drawn::draw(d);
  for (auto _ : state) benchmark::DoNotOptimize(korvex::reading::inkOf(box));
}
BENCHMARK(BM_InkOfBox)->Unit(benchmark::kMicrosecond);

// What each 100 ms tick of reading costs: copying the 120×60 box off the real screen (the X11 port;
// run under a display, e.g. xvfb-run) and reading a result in it. Reports the 99th percentile of
// one copy and read, the figure the tick must keep within 5 ms.
void BM_CaptureAndReadBox(benchmark::State& state) {
  std::string why;
  const auto screen = korvex::platform::makeSystemScreen(why);
  if (!screen) {
    state.SkipWithError(("no screen to copy: " + why).c_str());
    return;
  }
  const GlyphBook& book = fullBook();
  drawn::Drawing d = boxOf(28, {"DejaVu Sans", false}, 36);
  d.noiseSeed = 7;
  const auto box = drawn::draw(d);
  korvex::platform::RgbImage copy;
  std::vector<double> micros;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!screen->capture({0, 0, 120, 60}, copy, why) && why.find("all black") == std::string::npos) {
      state.SkipWithError(why.c_str());
      return;
    }
    const auto r = book.read(box);
    benchmark::DoNotOptimize(r.best);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["p99_us"] = micros[static_cast<std::size_t>(0.99 * static_cast<double>(micros.size() - 1))];
}
BENCHMARK(BM_CaptureAndReadBox)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
