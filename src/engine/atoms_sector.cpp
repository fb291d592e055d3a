// Atoms that bet on five-pocket sectors: "S-Hot" (two spins that landed close together),
// "Math-2" (where the last three jumps lead back to) and "Signatur" (a jump that repeated).
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "helpers.h"
#include "replay_step.h"
#include "wheel_tables.h"

namespace korvex {

namespace {
// The five wheel pockets around x.
template <typename List>
void appendSector(List& out, int x) {
  for (int i = -2; i <= 2; ++i) out.push_back(fast::wheelStep(x, i));
}

// The pair (a, b) landed close together on a track (jumps and steps on it given): bet around
// both, interleaved.
template <int (*Jump)(int, int), int (*Step)(int, int)>
void closePairAnywhere(StrategyContext& c, bool single, int a, int b, const char* label) {
  const int k = Jump(b, a);
  if (single) c.debug << " (" << k << ")";
  if (std::abs(k) >= 4) return;
  for (int i = -2; i <= 2; ++i) {
    c.prognoz.push_back(Step(a, i));
    c.prognoz.push_back(Step(b, i));
  }
  c.marked.push_back(a);
  c.marked.push_back(b);
  if (single) c.debug << label << a << "/" << b;
}

// The same on the wheel (onWheel) or the table track, read straight from the track tables when
// both numbers are on the table.
template <bool onWheel>
void closePair(StrategyContext& c, bool single, int a, int b, const char* label) {
  if (!fast::onTable(a) || !fast::onTable(b)) {
    if constexpr (onWheel) {
      closePairAnywhere<fast::wheelJump, fast::wheelStep>(c, single, a, b, label);
    } else {
      closePairAnywhere<fast::tableJump, fast::tableStep>(c, single, a, b, label);
    }
    return;
  }
  const auto position = [](int n) {
    return onWheel ? static_cast<int>(fast::detail::kWheelPos[static_cast<std::size_t>(n)]) : n;
  };
  const int pa = position(a);
  const int pb = position(b);
  int k = pa - pb;  // the jump from b to a, the shorter way round
  if (k > 18) k -= kNumbers;
  if (k < -18) k += kNumbers;
  if (single) c.debug << " (" << k << ")";
  if (std::abs(k) >= 4) return;
  const auto& run = onWheel ? fast::detail::kWheelRun : fast::detail::kTableRun;
  for (int i = -2; i <= 2; ++i) {
    c.prognoz.push_back(run[static_cast<std::size_t>(pa + i + kNumbers)]);
    c.prognoz.push_back(run[static_cast<std::size_t>(pb + i + kNumbers)]);
  }
  c.marked.push_back(a);
  c.marked.push_back(b);
  if (single) c.debug << label << a << "/" << b;
}
}  // namespace

void runSHot(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 3) return;
  const bool single = c.single();
  for (int p = 0; p < 2; ++p) {
    const int a = t10[static_cast<std::size_t>(p)];
    const int b = t10[static_cast<std::size_t>(p) + 1];
    if (single) c.debug << " SHot:";
    closePair<true>(c, single, a, b, " Trc: ");
    closePair<false>(c, single, a, b, " Tbl: ");
  }
}

void runMath2(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 4) return;  // it reads four spins
  const int x = fast::wheelJump(t10[3], t10[2]);
  const int y = fast::wheelJump(t10[2], t10[1]);
  const int z = fast::wheelJump(t10[1], t10[0]);
  const int back = -x - y - z;
  // Shifts go round the wheel, so a turn more or less lands in the same pocket; this keeps the
  // shift within one turn (|back| is at most 54).
  int shift = back;
  if (shift > kNumbers) shift -= kNumbers;
  if (shift < -kNumbers) shift += kNumbers;
  appendSector(c.prognoz, fast::wheelStep(t10[0], shift));
  c.debug << " TR: " << x << "/" << y << "/" << z << " = " << back << " Math2 ";
}

namespace {
// Jump buckets (jump + 18) of a five-pocket sector seen from a spin whose jump to the sector's
// centre has bucket k: the jumps k - 2 .. k + 2, each brought back into -18..18 round the wheel.
constexpr std::array<std::uint64_t, kNumbers> kSectorJumps = [] {
  std::array<std::uint64_t, kNumbers> out{};
  for (int k = 0; k < kNumbers; ++k) {
    for (int i = -2; i <= 2; ++i) {
      int d = k - 18 + i;
      if (d > 18) d -= kNumbers;
      if (d < -18) d += kNumbers;
      out[static_cast<std::size_t>(k)] |= std::uint64_t{1} << (d + 18);
    }
  }
  return out;
}();
}  // namespace

void runSignatur(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 3) return;
  const int s0 = t10[0];
  const int s1 = t10[1];
  const int s2 = t10[2];
  // Jumps from s1 into the sector around s0, and from s2 into the sector around s1, as bit sets
  // (jump j at bit j + 18).
  const std::uint64_t j1 = kSectorJumps[static_cast<std::size_t>(fast::wheelJump(s1, s0) + 18)];
  const std::uint64_t j2 = kSectorJumps[static_cast<std::size_t>(fast::wheelJump(s2, s1) + 18)];
  const std::uint64_t common = j1 & j2;

  // The common jump smallest in size; between -k and +k the negative one.
  int& AX = c.atom.AX;
  AX = -100;
  const std::uint64_t negative = common & ((std::uint64_t{1} << 19) - 1);  // bit 18 - size
  const std::uint64_t positive = common >> 18;                             // bit size
  const int negSize = negative != 0 ? 18 - (63 - std::countl_zero(negative)) : 99;
  const int posSize = positive != 0 ? std::countr_zero(positive) : 99;
  if (negSize <= posSize && negSize != 99) {
    AX = -negSize;
  } else if (posSize != 99) {
    AX = posSize;
  }
  if (AX == 0) AX = -100;  // a common jump of 0 suppresses the prediction
  if (AX != -100) {
    const int a = fast::wheelStep(s0, AX);
    appendSector(c.prognoz, a);
    c.marked.push_back(a);
  }
  c.debug << " Signatur ";
}

}  // namespace korvex
