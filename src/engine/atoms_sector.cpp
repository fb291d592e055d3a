// Atoms that bet on five-pocket sectors: "S-Hot" (two spins that landed close together),
// "Math-2" (where the last three jumps lead back to) and "Signatur" (a jump that repeated).
#include <cstdint>
#include <cstdlib>

#include "helpers.h"
#include "replay_step.h"

namespace korvex {

namespace {
template <typename List>
void appendSector(List& out, int x, const Track& track) {
  for (int i = -2; i <= 2; ++i) out.push_back(wheel_find(x, track, i));
}

// The pair (a, b) landed close together on `track`: bet around both, interleaved.
void closePair(StrategyContext& c, int a, int b, const Track& track, const char* label) {
  const int k = dist_wheel(b, a, track);
  if (c.single()) c.debug << " (" << k << ")";
  if (std::abs(k) >= 4) return;
  for (int i = -2; i <= 2; ++i) {
    c.prognoz.push_back(wheel_find(a, track, i));
    c.prognoz.push_back(wheel_find(b, track, i));
  }
  c.engine.sosedi_red.push_back(a);
  c.engine.sosedi_red.push_back(b);
  if (c.single()) c.debug << label << a << "/" << b;
}
}  // namespace

void runSHot(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 3) return;
  for (int p = 0; p < 2; ++p) {
    const int a = t10[static_cast<std::size_t>(p)];
    const int b = t10[static_cast<std::size_t>(p) + 1];
    if (c.single()) c.debug << " SHot:";
    closePair(c, a, b, wheelTrack(), " Trc: ");
    closePair(c, a, b, numsTrack(), " Tbl: ");
  }
}

void runMath2(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 4) return;  // it reads four spins
  const Track& wheel = wheelTrack();
  const int x = dist_wheel(t10[3], t10[2], wheel);
  const int y = dist_wheel(t10[2], t10[1], wheel);
  const int z = dist_wheel(t10[1], t10[0], wheel);
  const int back = -x - y - z;
  appendSector(c.prognoz, wheel_find(t10[0], wheel, back), wheel);
  c.debug << " TR: " << x << "/" << y << "/" << z << " = " << back << " Math2 ";
}

void runSignatur(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 3) return;
  const Track& wheel = wheelTrack();
  const int s0 = t10[0];
  const int s1 = t10[1];
  const int s2 = t10[2];
  SmallList<5> sector0;
  SmallList<5> sector1;
  appendSector(sector0, s0, wheel);
  appendSector(sector1, s1, wheel);
  // Jumps as bit sets, jump j at bit j + 18.
  std::uint64_t j1 = 0;
  std::uint64_t j2 = 0;
  for (int e : sector0) j1 |= std::uint64_t{1} << (dist_wheel(s1, e, wheel) + 18);
  for (int e : sector1) j2 |= std::uint64_t{1} << (dist_wheel(s2, e, wheel) + 18);
  const std::uint64_t common = j1 & j2;

  // The common jump smallest in size; between -k and +k the negative one.
  int& AX = c.atom.AX;
  AX = -100;
  for (int size = 0; size <= 18 && AX == -100; ++size) {
    if (common & (std::uint64_t{1} << (18 - size))) {
      AX = -size;
    } else if (common & (std::uint64_t{1} << (18 + size))) {
      AX = size;
    }
  }
  if (AX == 0) AX = -100;  // a common jump of 0 suppresses the prediction
  if (AX != -100) {
    const int a = wheel_find(s0, wheel, AX);
    appendSector(c.prognoz, a, wheel);
    c.engine.sosedi_red.push_back(a);
  }
  c.debug << " Signatur ";
}

}  // namespace korvex
