// Atoms that look further back: "DCold" (the wheel jumps that have not occurred for longest)
// and "Pre-clos" (the hottest seven-pocket sector whose centre has gone cold).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

// Bucket ages in bytes, padded to whole words with kNoAge.
constexpr std::uint8_t kNoAge = 0xFF;
using Ages = std::array<std::uint8_t, 40>;

// Age of every jump bucket over the last 37 jumps: every jump ages all buckets by one, then zeroes
// its own buckets. So a bucket's age is the number of jumps since the last one that zeroed it, or
// the number of jumps in the window when none did (ages run 0..37). Walked from the newest jump
// back.
Ages jumpAges(std::span<const int> spins, int s, std::span<const int> lastZeroed) {
  const int first = std::max(1, s - 36);
  Ages ages;
  ages.fill(kNoAge);
  if (lastZeroed.size() == kBuckets) {
    for (std::size_t b = 0; b < kBuckets; ++b) {
      ages[b] = static_cast<std::uint8_t>(s - std::max(lastZeroed[b], first - 1));
    }
    return ages;
  }
  constexpr std::uint64_t kAll = (std::uint64_t{1} << kBuckets) - 1;
  const auto& zeroed = jumpBucketsZeroedBy();
  std::fill_n(ages.begin(), kBuckets, static_cast<std::uint8_t>(s - first + 1));
  std::uint64_t seen = 0;
  for (int i = s; i >= first && seen != kAll; --i) {
    const int k =
        fast::wheelJump(spins[static_cast<std::size_t>(i - 1)], spins[static_cast<std::size_t>(i)]) + 18;
    for (std::uint64_t fresh = zeroed[static_cast<std::size_t>(k)] & ~seen; fresh != 0; fresh &= fresh - 1) {
      ages[static_cast<std::size_t>(std::countr_zero(fresh))] = static_cast<std::uint8_t>(s - i);
    }
    seen |= zeroed[static_cast<std::size_t>(k)];
  }
  return ages;
}

// Eight bytes at p as a word, byte i in bits 8i..8i + 7.
std::uint64_t bytesAt(const std::uint8_t* p) {
  std::uint64_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&x, p, sizeof x);
  } else {
    for (int i = 7; i >= 0; --i) x = (x << 8) | p[i];
  }
  return x;
}

constexpr std::uint64_t kTops = 0x8080808080808080ULL;
constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// The top bits of the eight bytes of x gathered into bits 0..7, bit i from byte i: the multiply
// moves the top bit of byte i to bit 56 + i and nothing else reaches bits 56..63.
constexpr std::uint64_t topBits(std::uint64_t x) {
  return (((x & kTops) >> 7) * 0x0102040810204080ULL) >> 56;
}

struct AgeSets {
  std::uint64_t held = 0;    // bit a: some bucket has age a
  std::uint64_t shared = 0;  // bit a: two or more buckets have age a
};

// Counts the buckets of each age, then looks at eight ages at a time: a count is at most 37, below the top
// bit of its byte; adding 0x7F sets that bit when the count is 1 or more, adding 0x7E when it is 2 or more.
AgeSets ageSets(const Ages& ages) {
  std::array<std::uint8_t, 40> counts{};  // buckets per age
  for (std::size_t b = 0; b < kBuckets; ++b) ++counts[ages[b]];
  AgeSets out;
  for (std::size_t w = 0; w < counts.size() / 8; ++w) {
    const std::uint64_t eight = bytesAt(&counts[w * 8]);
    out.held |= topBits(eight + kLows) << (8 * w);
    out.shared |= topBits(eight + (kLows - kEachByte)) << (8 * w);
  }
  return out;
}

// The buckets whose age is `age`, as a bit set. A byte of x is zero exactly when adding 0x7F to
// its low seven bits leaves the top bit clear and its own top bit is clear.
std::uint64_t bucketsAged(const Ages& ages, int age) {
  const std::uint64_t pattern = kEachByte * static_cast<std::uint8_t>(age);
  std::uint64_t out = 0;
  for (std::size_t w = 0; w < ages.size() / 8; ++w) {
    const std::uint64_t x = bytesAt(&ages[w * 8]) ^ pattern;
    out |= topBits(~(((x & kLows) + kLows) | x)) << (8 * w);
  }
  return out;
}
}  // namespace

void runDCold(StrategyContext& c) {
  const auto spins = c.spin.tek;
  const int s = static_cast<int>(spins.size()) - 1;
  if (s < 1) return;
  const Ages ages = jumpAges(spins, s, c.spin.jumpLastZeroed);

  // How many buckets hold each age (ages run 0..37), then the ages held by some bucket and those
  // held by two or more, as bit sets.
  const AgeSets sets = ageSets(ages);
  const std::uint64_t held = sets.held;
  const std::uint64_t shared = sets.shared;
  // The largest age shared by at least two buckets; unique maxima are skipped, ten at the most.
  int best = -1;
  bool isShared = false;
  int rounds = 0;
  int age = kBuckets;
  while (rounds <= 9 && !isShared) {
    if (age >= 0) {
      const std::uint64_t below = held & ((std::uint64_t{2} << age) - 1);  // ages 0..age
      age = below != 0 ? 63 - std::countl_zero(below) : -1;
    }
    best = age;  // -1 once every age was skipped
    isShared = age >= 0 && ((shared >> age) & 1U) != 0;
    if (!isShared) {
      ++rounds;
      --age;
    }
  }
  if (c.debug.on()) {
    int count = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) count += ages[b] == best ? 1 : 0;
    c.debug << "PMAX:" << best << " (" << count << ") ";
  }

  if (best > 20 && isShared) {
    const std::uint64_t cold = bucketsAged(ages, best);
    // Isolated buckets (no cold bucket next to them) are dropped; the debug text shows them as
    // bucket -1.
    const std::uint64_t kept = cold & ((cold << 1) | (cold >> 1));
    if (c.debug.on()) {
      for (std::uint64_t rest = cold; rest != 0; rest &= rest - 1) {
        const int b = std::countr_zero(rest);
        c.debug << (((kept >> b) & 1U) != 0 ? b : -1) - 18 << ".";
      }
    }
    const int a = spins.back();
    c.debug << a << " >>";
    std::uint64_t proposed = 0;  // prognoz is empty when a strategy starts; b is a table number
    for (std::uint64_t rest = kept; rest != 0; rest &= rest - 1) {
      const int e = std::countr_zero(rest);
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

// A set of table numbers as the set of their wheel positions, four numbers at a time: entry
// [k][v] holds the positions of the numbers 4k + j for the bits j of v.
constexpr int kNibbles = (kNumbers + 3) / 4;
constexpr std::array<std::array<std::uint64_t, 16>, kNibbles> kPositionsOfNibble = [] {
  std::array<std::array<std::uint64_t, 16>, kNibbles> out{};
  for (int k = 0; k < kNibbles; ++k) {
    for (int v = 0; v < 16; ++v) {
      for (int j = 0; j < 4; ++j) {
        const int n = 4 * k + j;
        if (((v >> j) & 1) != 0 && n < kNumbers) {
          out[static_cast<std::size_t>(k)][static_cast<std::size_t>(v)] |=
              std::uint64_t{1} << kWheelPosition[static_cast<std::size_t>(n)];
        }
      }
    }
  }
  return out;
}();

std::uint64_t wheelPositionsOf(std::uint64_t numbers) {
  std::uint64_t out = 0;
  for (std::size_t k = 0; k < kNibbles; ++k) out |= kPositionsOfNibble[k][(numbers >> (4 * k)) & 15U];
  return out;
}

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
  const std::uint64_t byPosition = wheelPositionsOf(c.spin.seen24);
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
