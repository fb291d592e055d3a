/*
 * Stores outcome marks sparsely: a strip has entries only at some positions, and tail fills the
 * gaps with kNoPredictionMark. All strips share length_. used_ flags the strips that hold entries,
 * letting clear and truncate skip the others, and wins_ keeps a win total per strip.
 */
#include "outcome_strips.h"

#include <algorithm>
#include <stdexcept>

namespace korvex {

void OutcomeStrips::clear() {
  for (int k = 0; k < kCount; ++k) {
    if (used_ & (std::uint64_t{1} << k)) strips_[static_cast<std::size_t>(k)].clear();
  }
  used_ = 0;
  wins_.fill(0);
  length_ = 0;
}

void OutcomeStrips::truncate(int length) {
  if (length < 0 || length > length_) throw std::out_of_range("outcome strips are shorter than that");
  for (int k = 0; k < kCount; ++k) {
    if ((used_ & (std::uint64_t{1} << k)) == 0) continue;
    auto& v = strips_[static_cast<std::size_t>(k)];
    while (!v.empty() && v.back().pos() >= length) v.pop_back();
    const auto strip = static_cast<std::size_t>(k);
    if (v.empty()) {
      used_ &= ~(std::uint64_t{1} << k);
      wins_[strip] = 0;
    } else {
      // Each entry knows the wins before it, so the total needs no recount: winsBefore 4 and a
      // last mark code of 1 give 5.
      wins_[strip] = v.back().winsBefore + ((v.back().posMark & 3U) < 2U ? 1 : 0);
    }
  }
  length_ = length;
}

void OutcomeStrips::tooLong() {
  throw std::length_error("outcome strips cannot hold more marks");
}

void OutcomeStrips::noSuchStrip(int strip) {
  throw std::out_of_range("no outcome strip " + std::to_string(strip));
}

std::string OutcomeStrips::tail(int strip, int count) const {
  if (strip < 0 || strip >= kCount) noSuchStrip(strip);
  const auto& v = strips_[static_cast<std::size_t>(strip)];
  // A negative count yields empty text, and one above length_ starts at 0.
  const int start = std::max(0, length_ - std::max(count, 0));
  // The binary search needs entries in ascending position order.
  auto it = std::lower_bound(v.begin(), v.end(), start, [](const Entry& e, int p) { return e.pos() < p; });
  std::string out;
  out.reserve(static_cast<std::size_t>(length_ - start) * 3);
  for (int p = start; p < length_; ++p) {
    if (it != v.end() && it->pos() == p) {
      out.push_back(static_cast<char>(it->mark()));
      ++it;
    } else {
      out += kNoPredictionMark;
    }
  }
  return out;
}

}  // namespace korvex
