// Atoms that read the betting table: "G-17" (row shifts inside a column repeat) and "Net"
// (sleepers that share a column or a dozen with one of the last two spins).
#include "helpers.h"
#include "replay_step.h"

namespace korvex {

void runG17(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  int sdvig = -200;
  IntList shifts;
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

void runNet(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 2) return;
  const auto t24 = c.spin.t24();
  for (int e = 0; e < kNumbers; ++e) {
    if (in_array(e, t24)) continue;  // not a sleeper
    for (std::size_t k = 0; k < 2; ++k) {
      const int a = t10[k];
      const int col = num_in_col(a);
      if (col > 0 && num_in_col(e) == col && !in_array(e, c.prognoz)) c.prognoz.push_back(e);
      const int doz = num_in_doz(a);
      if (doz > 0 && num_in_doz(e) == doz && !in_array(e, c.prognoz)) c.prognoz.push_back(e);
    }
  }
  if (c.prognoz.size() > 20) c.prognoz.clear();  // too wide a net bets nothing
  c.debug << " Net ";
}

}  // namespace korvex
