// Atom "4x4": up to four groups of up to five numbers that keep coming back. A repeated number
// founds a group with its neighbours; a neighbour joins a group; a hit strengthens it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "helpers.h"
#include "replay_step.h"
#include "wheel_tables.h"

namespace korvex {

namespace {
constexpr int len_4x4 = 5;  // members per group
constexpr int kMaxGroups = 4;

// Wheel neighbours and numeric neighbours of a number (wrapping), as the number pairs n, n'.
bool isNeighbour(int a, int e) {
  const Track& wheel = wheelTrack();
  const Track& nums = numsTrack();
  return a == wheel_find(e, wheel, 1) || a == wheel_find(e, wheel, -1) || a == wheel_find(e, nums, 1) ||
         a == wheel_find(e, nums, -1);
}

// The same for numbers on the table, as bit sets: bit a of kNeighbours[e] is isNeighbour(a, e).
constexpr std::array<std::uint64_t, kNumbers> kNeighbours = [] {
  std::array<std::uint64_t, kNumbers> out{};
  for (int e = 0; e < kNumbers; ++e) {
    const int p = fast::detail::kWheelPos[static_cast<std::size_t>(e)];
    for (const int a : {plane_track[static_cast<std::size_t>((p + 1) % kNumbers)],
                        plane_track[static_cast<std::size_t>((p + kNumbers - 1) % kNumbers)],
                        (e + 1) % kNumbers, (e + kNumbers - 1) % kNumbers}) {
      out[static_cast<std::size_t>(e)] |= std::uint64_t{1} << a;
    }
  }
  return out;
}();

// Neighbours both ways round: a is next to e exactly when e is next to a.
constexpr bool neighboursAreMutual() {
  for (int a = 0; a < kNumbers; ++a) {
    for (int e = 0; e < kNumbers; ++e) {
      if (((kNeighbours[static_cast<std::size_t>(e)] >> a) & 1U) !=
          ((kNeighbours[static_cast<std::size_t>(a)] >> e) & 1U)) {
        return false;
      }
    }
  }
  return true;
}
static_assert(neighboursAreMutual());

bool touchesGroup(int a, const IntList& group) {
  for (int e : group) {
    const bool near = (e >= 0 && e < kNumbers && a >= 0 && a < kNumbers)
                          ? ((kNeighbours[static_cast<std::size_t>(e)] >> a) & 1U) != 0
                          : isNeighbour(a, e);
    if (near) return true;
  }
  return false;
}

// inFIFO_limit(x, list, len_4x4) in place, without allocating once the list has grown: x to the
// front, the others after it in their order, cut to len_4x4. `absent`: x is known not to be listed.
void pushFront(IntList& list, int x, bool absent = false) {
  const std::size_t n = list.size();
  std::size_t p = absent ? n : 0;
  while (p < n && list[p] != x) ++p;
  if (p < n) {
    for (std::size_t i = p + 1; i < n; ++i) {
      if (list[i] == x) {
        list = inFIFO_limit(x, list, len_4x4);  // listed more than once: every copy moves up
        return;
      }
    }
  } else if (n < len_4x4) {
    list.push_back(x);  // not listed: it comes in at the end and moves up like a listed one
  } else {
    p = len_4x4 - 1;  // not listed and the list is full: the entry at the cut makes room
  }
  const auto at = list.begin() + static_cast<std::ptrdiff_t>(p);
  std::copy_backward(list.begin(), at, at + 1);
  list.front() = x;
  if (list.size() > len_4x4) list.resize(len_4x4);
}

// Moves element p to the front, keeping the order of the others.
void moveToFront(IntList& list, std::size_t p) {
  if (p < list.size())
    std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(p),
                list.begin() + static_cast<std::ptrdiff_t>(p) + 1);
}

// Groups 0..kMaxGroups come with their touch flags (bit g of `touching`), worked out while looking
// for hits; any further group is checked here.
void joinTouchedGroups(StrategyContext& c, int a, unsigned touching, int& touched) {
  auto& groups = c.atom.ar4x4;
  auto& weights = c.atom.ar4x4bet;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const bool touches = g <= kMaxGroups ? ((touching >> g) & 1U) != 0 : touchesGroup(a, groups[g]);
    if (!touches) continue;
    pushFront(groups[g], a, g <= kMaxGroups);  // those groups were looked at: no hits
    for (int x : groups[g]) c.debug << " " << x;
    if (g < weights.size()) {
      pushFront(weights[g], 0);
      for (int& w : weights[g]) w += 1;
    }
    ++touched;
  }
}

void foundGroup(StrategyContext& c, int a) {
  auto& groups = c.atom.ar4x4;
  auto& weights = c.atom.ar4x4bet;
  std::int64_t z = 0;
  if (groups.size() > 3 && weights.size() > 3) {
    for (int w : weights[3]) z += w;
  }
  IntList group{a};
  IntList groupWeights{2};
  const auto t10 = c.spin.tablo10();
  for (std::size_t i = 1; i < t10.size(); ++i) {
    const int x = t10[i];
    const bool neighbour = std::abs(fast::wheelJump(a, x)) == 1 || std::abs(fast::tableJump(a, x)) == 1;
    if (neighbour && !in_array(x, group)) {
      group.push_back(x);
      groupWeights.push_back(1);
    }
  }
  groups.insert(groups.begin(), std::move(group));
  weights.insert(weights.begin(), std::move(groupWeights));
  if (groups.size() > kMaxGroups) groups.resize(kMaxGroups);
  if (weights.size() > kMaxGroups) weights.resize(kMaxGroups);

  if (z > 0) {
    // The dropped group's weight is spread over the kept members in proportion, at least 1 each.
    std::int64_t k = 0;
    for (const auto& list : weights) {
      for (int w : list) k += w;
    }
    if (k > 0) {
      for (auto& list : weights) {
        for (int& w : list) w += static_cast<int>(std::max<std::int64_t>(1, floorDiv(w * z, k)));
      }
    }
  }
}

template <typename Hits>
void strengthenHitGroups(StrategyContext& c, int a, const Hits& hits) {
  auto& groups = c.atom.ar4x4;
  auto& weights = c.atom.ar4x4bet;
  for (const int hit : hits) {
    const auto g = static_cast<std::size_t>(hit);
    IntList& group = groups[g];
    std::size_t p = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i] == a) p = i;
    }
    moveToFront(group, p);
    if (g < weights.size()) {
      for (int& w : weights[g]) w += 1;
      moveToFront(weights[g], p);
    }
  }
  // Hit groups to the front in hit order, the others after them in their order. Hits ascend, so
  // each one only passes groups that were not hit.
  weights.resize(groups.size());
  std::size_t k = 0;
  for (const int hit : hits) {
    const auto g = static_cast<std::size_t>(hit);
    const auto at = [](auto& v, std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
    std::rotate(at(groups, k), at(groups, g), at(groups, g + 1));
    std::rotate(at(weights, k), at(weights, g), at(weights, g + 1));
    ++k;
  }
}
}  // namespace

void runFourByFour(StrategyContext& c) {
  const int a = c.spin.newspin;
  auto& groups = c.atom.ar4x4;

  // One look at the first groups finds those holding a (hits) and those holding a neighbour of
  // it. The neighbour relation is symmetric, so for table numbers one set, a's, answers both ways.
  SmallList<kMaxGroups + 1> hits;  // founding keeps at most four groups (five while founding)
  unsigned touching = 0;
  const bool aOnTable = fast::onTable(a);
  const std::uint64_t near = aOnTable ? kNeighbours[static_cast<std::size_t>(a)] : 0;
  for (std::size_t g = 0; g < groups.size() && g <= kMaxGroups; ++g) {
    std::uint64_t members = 0;
    bool offTable = false;
    for (const int e : groups[g]) {
      members |= std::uint64_t{1} << (static_cast<unsigned>(e) & 63U);
      offTable |= !fast::onTable(e);
    }
    bool hit = false;
    bool touches = false;
    if (aOnTable && !offTable) {
      hit = ((members >> a) & 1U) != 0;
      touches = (members & near) != 0;
    } else {
      hit = in_array(a, groups[g]);
      touches = touchesGroup(a, groups[g]);
    }
    if (hit) hits.push_back(static_cast<int>(g));
    touching |= static_cast<unsigned>(touches) << g;
  }
  if (hits.empty()) {
    int touched = 0;
    joinTouchedGroups(c, a, touching, touched);
    const auto t10 = c.spin.tablo10();
    if (touched == 0 && std::count(t10.begin(), t10.end(), a) >= 2) foundGroup(c, a);
  } else {
    strengthenHitGroups(c, a, hits);
  }

  // Every member once, in group order.
  std::size_t total = 0;
  for (const IntList& group : groups) total += group.size();
  if (total <= 64) {
    DistinctList<64> members;
    for (const IntList& group : groups) {
      for (const int x : group) members.add(x);
    }
    c.prognoz.insert(c.prognoz.end(), members.begin(), members.end());
  } else {
    std::uint64_t listed = 0;  // members are table numbers
    for (const IntList& group : groups) {
      for (int x : group) {
        const bool onTable = x >= 0 && x < kNumbers;
        if (onTable ? (listed >> x) & 1U : in_array(x, c.prognoz)) continue;
        if (onTable) listed |= std::uint64_t{1} << x;
        c.prognoz.push_back(x);
      }
    }
  }
  if (c.single()) {
    c.debug << " 4x4: ";
    for (int x : c.prognoz) c.debug << x << " ";
    c.debug << "(" << static_cast<int>(c.prognoz.size()) << ") ";
  }
}

}  // namespace korvex
