/*
 * Indexes circular tracks and handles what the inline lookups leave over: numbers outside 0..36
 * and shifts beyond one turn. The other functions reduce bet lists to limited lists, distinct
 * counts and bit sets, and count wins in outcome text. numberSetOf relies on sizeBetsField once a
 * value lies off the table.
 */
#include "helpers.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>

namespace korvex {

Track::Track(std::span<const int> numbers) : nums_(numbers.begin(), numbers.end()) {
  pos_.fill(-1);
  for (int i = 0; i < size(); ++i) {
    const int n = nums_[static_cast<std::size_t>(i)];
    if (n >= 0 && n < kNumbers) {
      // A later duplicate overwrites the earlier index: in {5, 8, 5} the position of 5 is 2.
      pos_[static_cast<std::size_t>(n)] = i;
    } else {
      hasForeign_ = true;
    }
  }
}

int Track::foreignPosition(int n) const {
  if (!hasForeign_) return -1;
  // Scans from the back to keep the same last-occurrence rule as pos_.
  for (int i = size() - 1; i >= 0; --i) {
    if (at(i) == n) return i;
  }
  return -1;
}

void detail::noSuchColumn(int c) {
  throw std::logic_error("no column " + std::to_string(c));
}

int wheelFindFar(int i, const Track& wh, int sdvig) {
  const int len = wh.size();
  if (len == 0) throw std::logic_error("wheel_find on an empty track");
  long long a = static_cast<long long>(i) + sdvig;
  // With len 37, a = 80 loses 79 / 37 * 37 = 74 and becomes 6; a = 74 becomes 37, which the wrap
  // below turns into 0.
  if (a > len) a -= (a - 1) / len * len;    // same as "while a > len, subtract len"
  if (a < -len) a += (-a - 1) / len * len;  // same as "while a < -len, add len"
  if (a > len - 1) a -= len;
  if (a < 0) a += len;
  return wh.at(static_cast<int>(a));
}

IntList inFIFO_limit(int a, std::span<const int> ar1, int lim) {
  IntList out;
  int k = 0;
  for (int x : ar1) {
    if (x == a) {
      out.push_back(x);
      ++k;
    }
  }
  // An absent a still leads the list and uses up one place: a = 7, {3, 5}, lim 2 gives {7, 3}.
  // Copies of a are kept even beyond lim.
  if (k == 0) {
    out.push_back(a);
    k = 1;
  }
  for (int x : ar1) {
    if (x == a) continue;
    ++k;
    if (k <= lim) out.push_back(x);
  }
  return out;
}

int sizeBetsField(std::span<const int> arTmp) {
  std::uint64_t seen = 0;
  unsigned all = 0;  // any bit above 5 set: a value outside 0..63 (negatives included)
  for (int v : arTmp) {
    all |= static_cast<unsigned>(v);
    // The mask keeps the shift defined for any value; the resulting set is used only if every
    // value was in 0..63.
    seen |= std::uint64_t{1} << (static_cast<unsigned>(v) & 63U);
  }
  if ((all & ~63U) == 0) return bitCount(seen);
  int count = 0;  // values beyond a bit set: count first occurrences
  for (std::size_t i = 0; i < arTmp.size(); ++i) {
    if (std::find(arTmp.begin(), arTmp.begin() + static_cast<std::ptrdiff_t>(i), arTmp[i]) ==
        arTmp.begin() + static_cast<std::ptrdiff_t>(i)) {
      ++count;
    }
  }
  return count;
}

NumberSet numberSetOf(std::span<const int> list) {
  NumberSet out;
  bool onTable = true;
  for (int v : list) {
    if (v < 0 || v >= kNumbers) {
      onTable = false;
      continue;
    }
    out.bits |= std::uint64_t{1} << v;
  }
  // Off-table values have no bit but still count in the width: {5, 40} gives one bit and width 2.
  out.width = onTable ? bitCount(out.bits) : sizeBetsField(list);
  return out;
}

int sum_win_change(std::string_view s1, int ls) {
  constexpr std::string_view kNone = "\xE2\x9E\xA9";  // "➩"
  // t = one blank + every character of s1 but "➩"; characters are whole UTF-8 sequences.
  std::vector<bool> isWin{false};
  for (std::size_t i = 0; i < s1.size();) {
    if (s1.substr(i, kNone.size()) == kNone) {
      i += kNone.size();
      continue;
    }
    const auto lead = static_cast<unsigned char>(s1[i]);
    const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    isWin.push_back(s1[i] == 'W' || s1[i] == 'w');
    i += len;
  }
  if (s1.empty() || ls <= 0) return 0;
  const int t = static_cast<int>(isWin.size());
  // The leading blank counts as a mark, so t is at least 1. For "W➩L" and ls = 2 the last two
  // marks are W and L, giving 1.
  ls = std::min(ls, t);
  return static_cast<int>(std::count(isWin.end() - ls, isWin.end(), true));
}

}  // namespace korvex
