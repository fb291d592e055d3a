// Atoms that look for repetition patterns: "Mirror" (palindromes in spins and jumps, and jumps
// around an earlier occurrence of the newest spin) and "Comb" (partners and A B A / A ... A).
#include <array>
#include <bit>
#include <cstdint>

#include "helpers.h"
#include "replay_step.h"
#include "wheel_tables.h"

namespace korvex {

namespace {
// Jumps from each spin of the window to the one before it on a track (Jump measures one),
// worked out when asked for.
template <int (*Jump)(int, int)>
class Jumps {
 public:
  explicit Jumps(std::span<const int> t24) : t24_(t24) {}
  std::size_t size() const { return t24_.empty() ? 0 : t24_.size() - 1; }
  int operator[](std::size_t i) const { return Jump(t24_[i], t24_[i + 1]); }

 private:
  std::span<const int> t24_;
};

template <typename JumpList>
void writeFirstJumps(DebugText& debug, const JumpList& d) {
  if (!debug.on()) return;
  for (std::size_t i = 0; i < d.size() && i < 5; ++i) debug << d[i] << ".";
}

// First position i >= 1 with t24[i] == value and i <= length - 3; -1 when none.
int earlierOccurrence(std::span<const int> t24, int value) {
  const int last = static_cast<int>(t24.size()) - 3;  // i <= length - 3 keeps i < length too
  for (int i = 1; i <= last; ++i) {
    if (t24[static_cast<std::size_t>(i)] == value) return i;
  }
  return -1;
}

void pushUnique(IntList& list, int x) {
  if (!in_array(x, list)) list.push_back(x);
}

using Found = NumberList<20>;

// Fixed partner numbers of each table number (none for most; -1: no partner).
constexpr std::array<std::array<std::int8_t, 2>, kNumbers> kPartners = [] {
  std::array<std::array<std::int8_t, 2>, kNumbers> p{};
  for (auto& list : p) list = {-1, -1};
  p[0] = {1, 36};
  p[1] = {0, 36};
  p[6] = {9, -1};
  p[9] = {6, -1};
  p[12] = {21, -1};
  p[13] = {31, -1};
  p[16] = {19, -1};
  p[19] = {16, -1};
  p[21] = {12, -1};
  p[23] = {32, -1};
  p[26] = {29, -1};
  p[29] = {26, -1};
  p[31] = {13, -1};
  p[36] = {1, 0};
  return p;
}();

}  // namespace

void runMirror(StrategyContext& c) {
  const auto t24 = c.spin.t24();
  if (t24.size() < 4) return;
  auto& marked = c.marked;
  const int newspin = c.spin.newspin;
  const int s0 = t24[0];
  const int s1 = t24[1];

  c.debug << "Pt:";
  const Jumps<fast::wheelJump> d1(t24);
  writeFirstJumps(c.debug, d1);
  c.debug << "Pp:";
  const Jumps<fast::tableJump> d2(t24);
  writeFirstJumps(c.debug, d2);

  if (s0 == t24[2]) {
    c.prognoz.push_back(t24[3]);
    marked.push_back(t24[3]);
  }
  // The jump palindromes read a fourth jump, which exists from five spins on.
  if (d1.size() >= 4 && d1[0] == d1[2]) {
    const int b = fast::wheelStep(newspin, d1[3]);
    c.prognoz.push_back(b);
    marked.push_back(b);
  }
  if (d2.size() >= 4 && d2[0] == d2[2]) {
    const int b = fast::tableStep(newspin, d2[3]);
    c.prognoz.push_back(b);
    marked.push_back(b);
  }
  c.debug << "Coin[";
  if (const int p = earlierOccurrence(t24, s0); p >= 0) {
    const int b = fast::wheelStep(s0, -d1[static_cast<std::size_t>(p)]);
    c.debug << " >>" << b;
    pushUnique(c.prognoz, b);
  }
  if (const int p = earlierOccurrence(t24, s1); p >= 0 && d1[static_cast<std::size_t>(p)] == -d1[0]) {
    const int b = fast::wheelStep(newspin, -d1[static_cast<std::size_t>(p) + 1]);
    c.debug << " >>>" << b;
    pushUnique(c.prognoz, b);
    marked.push_back(b);
  }
  c.debug << "]"
          << " Mirror ";
}

void runComb(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 2) return;
  const int len = static_cast<int>(t10.size());
  auto at = [&](int i) { return t10[static_cast<std::size_t>(i)]; };

  // The nearest newer and older occurrence of each spin of the window (-1: none). Table numbers
  // find their newer occurrence in lastAt; older takes the writes of spins without one in a
  // spare slot. Bit i of betweenAt: spin i recurs newer with spins in between (A B A); bit j of
  // beforeAt: spin j recurs older, short of the oldest spin (A ... A).
  std::array<int, 10> newer;
  std::array<int, 11> older;
  older.fill(-1);
  std::array<std::int8_t, kNumbers> lastAt;
  lastAt.fill(-1);
  unsigned betweenAt = 0;
  unsigned beforeAt = 0;
  for (int i = 0; i < len; ++i) {
    const int x = at(i);
    int j = 0;
    if (fast::onTable(x)) {
      j = lastAt[static_cast<std::size_t>(x)];
      lastAt[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(i);
    } else {
      j = i - 1;
      while (j >= 0 && at(j) != x) --j;
    }
    newer[static_cast<std::size_t>(i)] = j;
    older[static_cast<std::size_t>(j >= 0 ? j : 10)] = i;
    betweenAt |= static_cast<unsigned>(j >= 0 && j < i - 1) << i;
    beforeAt |= static_cast<unsigned>(j >= 0 && i < len - 1) << (static_cast<unsigned>(j) & 15U);
  }
  // Appends the first two spins of positions from..to (stepping by `step`) not yet in `list`.
  auto appendFirstTwoNew = [&](Found& list, int from, int to, int step) {
    int appended = 0;
    for (int k = from; k != to + step && appended < 2; k += step) {
      if (list.contains(at(k))) continue;
      list.push_back(at(k));
      ++appended;
    }
  };

  Found between;  // A B A: the spins between two occurrences, oldest first
  for (unsigned rest = betweenAt; rest != 0; rest &= ~(1U << (31 - std::countl_zero(rest)))) {
    const int i = 31 - std::countl_zero(rest);
    appendFirstTwoNew(between, i - 1, newer[static_cast<std::size_t>(i)] + 1, -1);
  }
  Found before;  // A ... A: the spins before the older occurrence, newest first
  if (len > 5) {
    for (unsigned rest = beforeAt; rest != 0; rest &= rest - 1) {
      const int i = std::countr_zero(rest);
      appendFirstTwoNew(before, older[static_cast<std::size_t>(i)] + 1, len - 1, 1);
    }
  }
  // The partners of the two newest spins, then the two lists, each number once (prognoz is empty
  // when a strategy starts); a missing partner is -1.
  DistinctList<44> joined;  // at most four partners and twenty numbers from each list
  for (const int spin : {at(0), at(1)}) {
    if (!fast::onTable(spin)) continue;
    for (const int partner : kPartners[static_cast<std::size_t>(spin)]) joined.addTableNumberOrSkip(partner);
  }
  for (const Found* list : {&between, &before}) {
    for (const int x : *list) joined.add(x);
  }
  c.prognoz.insert(c.prognoz.end(), joined.begin(), joined.end());
  if (c.debug.on()) {
    for (const int x : joined) c.debug << "[" << x << "]";
  }
  if (c.single()) c.debug << " Comb+ ";
}

}  // namespace korvex
