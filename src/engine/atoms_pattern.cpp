// Atoms that look for repetition patterns: "Mirror" (palindromes in spins and jumps, and jumps
// around an earlier occurrence of the newest spin) and "Comb" (partners and A B A / A ... A).
#include <array>
#include <cstdint>

#include "helpers.h"
#include "replay_step.h"

namespace korvex {

namespace {
// Jumps from each spin of the window to the one before it, worked out when asked for.
class Jumps {
 public:
  Jumps(std::span<const int> t24, const Track& track) : t24_(t24), track_(track) {}
  std::size_t size() const { return t24_.empty() ? 0 : t24_.size() - 1; }
  int operator[](std::size_t i) const { return dist_wheel(t24_[i], t24_[i + 1], track_); }

 private:
  std::span<const int> t24_;
  const Track& track_;
};

void writeFirstJumps(DebugText& debug, const Jumps& d) {
  if (!debug.on()) return;
  for (std::size_t i = 0; i < d.size() && i < 5; ++i) debug << d[i] << ".";
}

// First position i >= 1 with t24[i] == value and i <= length - 3; -1 when none.
int earlierOccurrence(std::span<const int> t24, int value) {
  const int len = static_cast<int>(t24.size());
  for (int i = 1; i < len && i <= len - 3; ++i) {
    if (t24[static_cast<std::size_t>(i)] == value) return i;
  }
  return -1;
}

void pushUnique(IntList& list, int x) {
  if (!in_array(x, list)) list.push_back(x);
}

using Found = NumberList<20>;

// Fixed partner numbers of a spin (none for most).
void appendPartners(Found& out, int spin) {
  switch (spin) {
    case 0: out.push_back(1); out.push_back(36); break;
    case 1: out.push_back(0); out.push_back(36); break;
    case 6: out.push_back(9); break;
    case 9: out.push_back(6); break;
    case 12: out.push_back(21); break;
    case 13: out.push_back(31); break;
    case 16: out.push_back(19); break;
    case 19: out.push_back(16); break;
    case 21: out.push_back(12); break;
    case 23: out.push_back(32); break;
    case 26: out.push_back(29); break;
    case 29: out.push_back(26); break;
    case 31: out.push_back(13); break;
    case 36: out.push_back(1); out.push_back(0); break;
    default: break;
  }
}
}  // namespace

void runMirror(StrategyContext& c) {
  const auto t24 = c.spin.t24();
  if (t24.size() < 4) return;
  const Track& wheel = wheelTrack();
  const Track& table = numsTrack();
  auto& marked = c.engine.sosedi_red;
  const int newspin = c.spin.newspin;
  const int s0 = t24[0];
  const int s1 = t24[1];

  c.debug << "Pt:";
  const Jumps d1(t24, wheel);
  writeFirstJumps(c.debug, d1);
  c.debug << "Pp:";
  const Jumps d2(t24, table);
  writeFirstJumps(c.debug, d2);

  if (s0 == t24[2]) {
    c.prognoz.push_back(t24[3]);
    marked.push_back(t24[3]);
  }
  // The jump palindromes read a fourth jump, which exists from five spins on.
  if (d1.size() >= 4 && d1[0] == d1[2]) {
    const int b = wheel_find(newspin, wheel, d1[3]);
    c.prognoz.push_back(b);
    marked.push_back(b);
  }
  if (d2.size() >= 4 && d2[0] == d2[2]) {
    const int b = wheel_find(newspin, table, d2[3]);
    c.prognoz.push_back(b);
    marked.push_back(b);
  }
  c.debug << "Coin[";
  if (const int p = earlierOccurrence(t24, s0); p >= 0) {
    const int b = wheel_find(s0, wheel, -d1[static_cast<std::size_t>(p)]);
    c.debug << " >>" << b;
    pushUnique(c.prognoz, b);
  }
  if (const int p = earlierOccurrence(t24, s1); p >= 0 && d1[static_cast<std::size_t>(p)] == -d1[0]) {
    const int b = wheel_find(newspin, wheel, -d1[static_cast<std::size_t>(p) + 1]);
    c.debug << " >>>" << b;
    pushUnique(c.prognoz, b);
    marked.push_back(b);
  }
  c.debug << "]" << " Mirror ";
}

void runComb(StrategyContext& c) {
  const auto t10 = c.spin.tablo10();
  if (t10.size() < 2) return;
  const int len = static_cast<int>(t10.size());
  auto at = [&](int i) { return t10[static_cast<std::size_t>(i)]; };

  // The nearest newer and older occurrence of each spin of the window (-1: none).
  std::array<int, 10> newer;
  std::array<int, 10> older;
  older.fill(-1);
  std::uint64_t seen = 0;  // table numbers met so far: a first meeting needs no search
  for (int i = 0; i < len; ++i) {
    const int x = at(i);
    if (x >= 0 && x < kNumbers && ((seen >> x) & 1U) == 0) {
      seen |= std::uint64_t{1} << x;
      newer[static_cast<std::size_t>(i)] = -1;
      continue;
    }
    int j = i - 1;
    while (j >= 0 && at(j) != x) --j;
    newer[static_cast<std::size_t>(i)] = j;
    if (j >= 0) older[static_cast<std::size_t>(j)] = i;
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

  Found partners;
  appendPartners(partners, at(0));
  appendPartners(partners, at(1));

  Found between;  // A B A: the spins between two occurrences, oldest first
  for (int i = len - 1; i >= 2; --i) {
    const int j = newer[static_cast<std::size_t>(i)];
    if (j >= 0 && j < i - 1) appendFirstTwoNew(between, i - 1, j + 1, -1);
  }
  Found before;  // A ... A: the spins before the older occurrence, newest first
  if (len > 5) {
    for (int i = 0; i <= len - 2; ++i) {
      const int j = older[static_cast<std::size_t>(i)];
      if (j >= 0 && j < len - 1) appendFirstTwoNew(before, j + 1, len - 1, 1);
    }
  }
  Found proposed;  // prognoz is empty when a strategy starts
  for (const Found* list : {&partners, &between, &before}) {
    for (int x : *list) {
      if (proposed.contains(x)) continue;
      proposed.push_back(x);
      c.prognoz.push_back(x);
      c.debug << "[" << x << "]";
    }
  }
  if (c.single()) c.debug << " Comb+ ";
}

}  // namespace korvex
