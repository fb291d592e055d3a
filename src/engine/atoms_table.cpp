// Atoms that read the betting table: "G-17" (row shifts inside a column repeat) and "Net"
// (sleepers that share a column or a dozen with one of the last two spins).
#include <bit>
#include <cstdint>

#include "helpers.h"
#include "replay_step.h"

namespace korvex {

void runG17(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  int sdvig = -200;
  SmallList<18> shifts;  // nine pairs, each at most two shifts
  // Consecutive pairs of the last ten spins, oldest pair first.
  for (int i = static_cast<int>(t10.size()) - 2; i >= 0; --i) {
    const int x = t10[static_cast<std::size_t>(i)];
    const int y = t10[static_cast<std::size_t>(i) + 1];
    const int col = num_in_col(x);
    if (col > 0 && col == num_in_col(y)) {
      sdvig = dist_ar(x, y, columnTrack(col));
      shifts.push_back(sdvig);
      if (sdvig == 6) shifts.push_back(-6);  // half a column: either way round
    }
  }
  const int newspin = c.spin.newspin;
  if (newspin != 0 && sdvig != -200) {
    const Track& coltek = columnTrack(num_in_col(newspin));
    const Track& wheel = wheelTrack();
    const int t = wheel_find(newspin, coltek, -sdvig);
    c.debug.reset() << "G17(1):" << t;
    for (int i = -1; i <= 1; ++i) c.prognoz.push_back(wheel_find(t, coltek, i));
    for (int i = -1; i <= 1; ++i) c.prognoz.push_back(wheel_find(t, wheel, i));
    int rank = 0;
    for (int e : shifts) {
      if (e != sdvig + 1 && e != sdvig - 1) continue;
      const int u = wheel_find(newspin, coltek, -e);
      c.debug.reset() << "G17(" << ++rank << "):" << u;
      c.prognoz.push_back(u);
    }
  }
  c.debug << " G17 ";
}

namespace {
// Numbers of column c or dozen d as bit sets; empty for 0.
std::uint64_t columnSet(int c) {
  std::uint64_t set = 0;
  for (int n = 1; n <= 36 && c > 0; ++n) set |= num_in_col(n) == c ? std::uint64_t{1} << n : 0;
  return set;
}
std::uint64_t dozenSet(int d) {
  std::uint64_t set = 0;
  for (int n = 1; n <= 36 && d > 0; ++n) set |= num_in_doz(n) == d ? std::uint64_t{1} << n : 0;
  return set;
}
}  // namespace

void runNet(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 2) return;
  std::uint64_t recent = 0;
  for (int x : c.spin.t24()) recent |= std::uint64_t{1} << x;
  // Sleepers (absent from the last 24 spins) sharing a column or a dozen with one of the two
  // newest spins, in ascending order.
  std::uint64_t lines = 0;
  for (std::size_t k = 0; k < 2; ++k) lines |= columnSet(num_in_col(t10[k])) | dozenSet(num_in_doz(t10[k]));
  const std::uint64_t chosen = lines & ~recent;
  if (std::popcount(chosen) <= 20) {  // too wide a net bets nothing
    for (int e = 0; e < kNumbers; ++e) {
      if (chosen & (std::uint64_t{1} << e)) c.prognoz.push_back(e);
    }
  }
  c.debug << " Net ";
}

}  // namespace korvex
