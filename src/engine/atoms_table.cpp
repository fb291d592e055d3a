// Atoms that read the betting table: "G-17" (row shifts inside a column repeat) and "Net"
// (sleepers that share a column or a dozen with one of the last two spins).
#include <array>
#include <bit>
#include <cstdint>

#include "helpers.h"
#include "replay_step.h"
#include "wheel_tables.h"

namespace korvex {

void runG17(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  int sdvig = -200;
  // Nine pairs, each at most two shifts. Every pair writes its shifts and only the pairs in one
  // column count them: about two pairs in three are not, too many to guess.
  std::array<int, 19> shifts;
  std::size_t count = 0;
  // Consecutive pairs of the last ten spins, oldest pair first.
  for (int i = static_cast<int>(t10.size()) - 2; i >= 0; --i) {
    const int shift =
        fast::columnShift(t10[static_cast<std::size_t>(i)], t10[static_cast<std::size_t>(i) + 1]);
    const auto paired = static_cast<std::size_t>(shift != fast::detail::kNoColumnShift);
    sdvig = paired != 0 ? shift : sdvig;
    shifts[count] = shift;
    count += paired;
    shifts[count] = -6;  // half a column: either way round
    count += paired & static_cast<std::size_t>(shift == 6);
  }
  const int newspin = c.spin.newspin;
  if (newspin != 0 && sdvig != -200) {
    columnTrack(num_in_col(newspin));  // throws for a spin off the table
    const int t = fast::columnStep(newspin, -sdvig);
    c.debug.reset() << "G17(1):" << t;
    for (int i = -1; i <= 1; ++i) c.prognoz.push_back(fast::columnStep(t, i));
    for (int i = -1; i <= 1; ++i) c.prognoz.push_back(fast::wheelStep(t, i));
    int rank = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const int e = shifts[k];
      if (e != sdvig + 1 && e != sdvig - 1) continue;
      const int u = fast::columnStep(newspin, -e);
      c.debug.reset() << "G17(" << ++rank << "):" << u;
      c.prognoz.push_back(u);
    }
  }
  c.debug << " G17 ";
}

namespace {
// The numbers sharing a column, and a dozen, with n (none for 0), as bit sets.
struct Lines {
  std::array<std::uint64_t, kNumbers> column{};
  std::array<std::uint64_t, kNumbers> dozen{};
};
constexpr Lines kLines = [] {
  Lines l;
  for (int n = 1; n <= 36; ++n) {
    for (int e = 1; e <= 36; ++e) {
      if (num_in_col(e) == num_in_col(n)) l.column[static_cast<std::size_t>(n)] |= std::uint64_t{1} << e;
      if (num_in_doz(e) == num_in_doz(n)) l.dozen[static_cast<std::size_t>(n)] |= std::uint64_t{1} << e;
    }
  }
  return l;
}();
}  // namespace

void runNet(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 2) return;
  const std::uint64_t recent = c.spin.seen24;
  // Sleepers (absent from the last 24 spins) sharing a column or a dozen with one of the two
  // newest spins, in ascending order.
  std::uint64_t lines = 0;
  for (std::size_t k = 0; k < 2; ++k) {
    const auto a = static_cast<std::size_t>(t10[k]);  // a value off the table shares no line
    if (a < kLines.column.size()) lines |= kLines.column[a] | kLines.dozen[a];
  }
  const std::uint64_t chosen = lines & ~recent;
  if (bitCount(chosen) <= 20) {  // too wide a net bets nothing
    for (std::uint64_t rest = chosen; rest != 0; rest &= rest - 1)
      c.prognoz.push_back(std::countr_zero(rest));
  }
  c.debug << " Net ";
}

}  // namespace korvex
