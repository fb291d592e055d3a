// Atoms that look further back: "DCold" (the wheel jumps that have not occurred for longest)
// and "Pre-clos" (the hottest seven-pocket sector whose centre has gone cold).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "helpers.h"
#include "replay_step.h"
#include "wheel_tables.h"

namespace korvex {

const std::array<std::uint64_t, kJumpBuckets>& jumpBucketsZeroedBy() {
  static const std::array<std::uint64_t, kJumpBuckets> sets = [] {
    std::array<std::uint64_t, kJumpBuckets> out{};
    for (int k = 0; k < kJumpBuckets; ++k) {
      for (int t = -2; t <= 2; ++t) {
        int b = k + t;
        if (b < 0) b += 36;
        if (b > 36) b -= 36;
        out[static_cast<std::size_t>(k)] |= std::uint64_t{1} << b;
      }
    }
    return out;
  }();
  return sets;
}

namespace {
constexpr int kBuckets = kJumpBuckets;

// Age of every jump bucket over the last 37 jumps: every jump ages all buckets by one, then zeroes
// its own buckets. So a bucket's age is the number of jumps since the last one that zeroed it, or
// the number of jumps in the window when none did. Walked from the newest jump back.
std::array<int, kBuckets> jumpAges(std::span<const int> spins, int s, std::span<const int> lastZeroed) {
  const int first = std::max(1, s - 36);
  if (lastZeroed.size() == kBuckets) {
    std::array<int, kBuckets> ages;
    for (std::size_t b = 0; b < ages.size(); ++b)
      ages[b] = lastZeroed[b] >= first ? s - lastZeroed[b] : s - first + 1;
    return ages;
  }
  constexpr std::uint64_t kAll = (std::uint64_t{1} << kBuckets) - 1;
  const auto& zeroed = jumpBucketsZeroedBy();
  std::array<int, kBuckets> ages;
  ages.fill(s - first + 1);
  std::uint64_t seen = 0;
  for (int i = s; i >= first && seen != kAll; --i) {
    const int k =
        fast::wheelJump(spins[static_cast<std::size_t>(i - 1)], spins[static_cast<std::size_t>(i)]) + 18;
    for (std::uint64_t fresh = zeroed[static_cast<std::size_t>(k)] & ~seen; fresh != 0; fresh &= fresh - 1) {
      ages[static_cast<std::size_t>(std::countr_zero(fresh))] = s - i;
    }
    seen |= zeroed[static_cast<std::size_t>(k)];
  }
  return ages;
}
}  // namespace

void runDCold(StrategyContext& c) {
  const auto spins = c.spin.tek;
  const int s = static_cast<int>(spins.size()) - 1;
  if (s < 1) return;
  const auto ages = jumpAges(spins, s, c.spin.jumpLastZeroed);

  // The largest age shared by at least two buckets; unique maxima are skipped, ten at the most.
  std::array<int, kBuckets + 1> holders{};  // buckets per age (ages run 0..37)
  for (int age : ages) ++holders[static_cast<std::size_t>(age)];
  int best = -1;
  int count = 0;
  int rounds = 0;
  int age = kBuckets;
  while (rounds <= 9 && count <= 1) {
    while (age >= 0 && holders[static_cast<std::size_t>(age)] == 0) --age;
    best = age;  // -1 once every age was skipped
    count = age >= 0 ? holders[static_cast<std::size_t>(age)] : 0;
    if (count <= 1) {
      ++rounds;
      --age;
    }
  }
  c.debug << "PMAX:" << best << " (" << count << ") ";

  if (best > 20 && count > 1) {
    SmallList<kBuckets> cold;
    for (int b = 0; b < kBuckets; ++b) {
      if (ages[static_cast<std::size_t>(b)] == best) cold.push_back(b);
    }
    // Drop isolated buckets, marking them -1 in place as the walk goes.
    const std::size_t last = cold.size() - 1;
    for (std::size_t i = 0; i < cold.size(); ++i) {
      const int v = cold[i];
      bool drop = false;
      if (i == 0) {
        drop = cold[1] != v + 1;
      } else if (i == last) {
        drop = v != cold[i - 1] + 1;
      } else {
        drop = cold[i - 1] != v - 1 && cold[i + 1] != v + 1;
      }
      if (drop) cold[i] = -1;
      c.debug << cold[i] - 18 << ".";
    }
    const int a = spins.back();
    c.debug << a << " >>";
    std::uint64_t proposed = 0;  // prognoz is empty when a strategy starts; b is a table number
    for (int e : cold) {
      if (e == -1) continue;
      for (int t = -2; t <= 2; ++t) {
        int y = e + t - 18;
        if (y < -18) y += 37;
        if (y > 18) y -= 37;
        const int b = fast::wheelStep(a, y);
        if ((proposed >> b) & 1U) continue;
        proposed |= std::uint64_t{1} << b;
        c.debug << b << ".";
        c.prognoz.push_back(b);
      }
    }
  }
  c.debug << " DCold ";
}

namespace {
// Wheel positions (index in plane_track) of the numbers 0..36.
constexpr std::array<int, kNumbers> kWheelPosition = [] {
  std::array<int, kNumbers> pos{};
  for (int i = 0; i < kNumbers; ++i)
    pos[static_cast<std::size_t>(plane_track[static_cast<std::size_t>(i)])] = i;
  return pos;
}();

// Adds a 0/1 per lane to counters kept as bit planes (bit p of planes[k] is bit k of lane p's
// count); the counts here never pass 7, so three planes suffice.
void addToCounts(std::array<std::uint64_t, 3>& planes, std::uint64_t ones) {
  const std::uint64_t carry1 = planes[0] & ones;
  planes[0] ^= ones;
  const std::uint64_t carry2 = planes[1] & carry1;
  planes[1] ^= carry1;
  planes[2] |= carry2;
}
}  // namespace

void runPreClos(StrategyContext& c) {
  const auto t24 = c.spin.t24();
  // The window's numbers by wheel position, padded with three positions on each side so the seven
  // pockets around position p are bits p..p+6, wrapping round the wheel.
  std::uint64_t byPosition = 0;
  for (std::uint64_t rest = c.spin.seen24; rest != 0; rest &= rest - 1) {
    byPosition |= std::uint64_t{1} << kWheelPosition[static_cast<std::size_t>(std::countr_zero(rest))];
  }
  const std::uint64_t padded =
      (byPosition << 3) | (byPosition >> (kNumbers - 3)) | ((byPosition & 7U) << (kNumbers + 3));

  // Window numbers within three pockets of every wheel position, all positions at once.
  std::array<std::uint64_t, 3> hits{};
  for (int d = 0; d < 7; ++d) addToCounts(hits, padded >> d);
  // The window's positions whose sector holds most window numbers: keep those with the highest
  // count, one bit plane at a time from the top.
  std::uint64_t most = byPosition;
  for (int k = 2; k >= 0; --k) {
    if ((most & hits[static_cast<std::size_t>(k)]) != 0) most &= hits[static_cast<std::size_t>(k)];
  }
  // The centre is the oldest window spin among them.
  int centre = -1;
  for (int i = static_cast<int>(t24.size()) - 1; i >= 0 && centre < 0; --i) {
    const int x = t24[static_cast<std::size_t>(i)];
    if (x >= 0 && x < kNumbers && ((most >> kWheelPosition[static_cast<std::size_t>(x)]) & 1U) != 0)
      centre = x;
  }
  if (centre >= 0 && !in_array(centre, c.spin.tablo10())) {
    for (int w = -3; w <= 3; ++w) c.prognoz.push_back(fast::wheelStep(centre, w));
  }
  c.debug << " PreClos ";
}

}  // namespace korvex
