// Outcome strips (`WL`): one mark per scored spin, in 38 parallel strips. Strip 0 gets every mark;
// strip k (1..37) gets the mark when that spin's bet was k numbers wide and "➩" otherwise.
// Stored sparsely with running win counts, so window queries never rescan the text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvex {

enum class Mark : char {
  Win = 'W',          // a staked bet won
  Loss = 'L',         // a staked bet lost
  VirtualWin = 'w',   // an unstaked prediction would have won
  VirtualLoss = 'l',  // an unstaked prediction would have lost
  None = '>',         // no prediction: shown as "➩"
};

inline constexpr const char* kNoPredictionMark = "\xE2\x9E\xA9";  // "➩"

// A mark as the text it shows in history lines.
inline std::string_view markText(const Mark& mark) {
  return mark == Mark::None ? std::string_view(kNoPredictionMark)
                            : std::string_view(reinterpret_cast<const char*>(&mark), 1);
}

class OutcomeStrips {
 public:
  static constexpr int kCount = 38;

  void clear();
  // Drops the marks of the spins from `length` on, as if they had never been scored.
  void truncate(int length);
  // Scores one spin: `mark` into strip 0, into strip `width` when 1..37, "➩" everywhere else.
  void append(Mark mark, int width) {
    if (length_ >= kMaxLength) tooLong();
    if (mark != Mark::None) {
      push(0, mark);
      if (width >= 1 && width < kCount) push(width, mark);
    }
    ++length_;
  }
  // Marks in every strip (all strips have the same length).
  int length() const { return length_; }
  // sum_win_change over strip `strip`: wins among its last `count` marks that are not "➩".
  int winsInLast(int strip, int count) const {
    if (strip < 0 || strip >= kCount) noSuchStrip(strip);
    const auto& v = strips_[static_cast<std::size_t>(strip)];
    if (length_ == 0 || count <= 0 || v.empty()) return 0;
    const int m = static_cast<int>(v.size());
    const int k = count < m ? count : m;
    return wins_[static_cast<std::size_t>(strip)] - v[static_cast<std::size_t>(m - k)].winsBefore;
  }
  // The strip as text, or only its last `count` marks.
  std::string text(int strip) const { return tail(strip, length_); }
  std::string tail(int strip, int count) const;

 private:
  // Eight bytes an entry: the strips take two entries per scored spin of every record, and their
  // memory traffic is a good part of a replay's cost.
  struct Entry {
    std::uint32_t posMark;  // index of the mark in the strip << 2 | the mark's code
    int winsBefore;         // wins among the stored marks before this one
    int pos() const { return static_cast<int>(posMark >> 2); }
    Mark mark() const { return kMarkOfCode[posMark & 3U]; }
  };
  static constexpr Mark kMarkOfCode[4] = {Mark::Win, Mark::VirtualWin, Mark::Loss, Mark::VirtualLoss};
  static_assert(((static_cast<unsigned>('W') >> 2) & 2U) == 0 &&
                ((static_cast<unsigned>('l') >> 2) & 2U) == 2);
  static constexpr int kMaxLength = 1 << 29;  // positions that fit beside the code
  [[noreturn]] static void noSuchStrip(int strip);
  [[noreturn]] static void tooLong();
  void push(int strip, Mark mark) {
    // From the letters: bit 3 is set in 'L' and 'l', bit 5 in the lower case.
    const auto m = static_cast<std::uint32_t>(static_cast<unsigned char>(mark));
    const std::uint32_t code = ((m >> 2) & 2U) | ((m >> 5) & 1U);
    int& wins = wins_[static_cast<std::size_t>(strip)];
    strips_[static_cast<std::size_t>(strip)].push_back(
        Entry{static_cast<std::uint32_t>(length_) << 2 | code, wins});
    wins += code < 2U ? 1 : 0;
    used_ |= std::uint64_t{1} << strip;
  }

  std::array<std::vector<Entry>, kCount> strips_;
  // Wins stored in each strip so far, kept here so scoring never reads back a strip's cold end.
  std::array<int, kCount> wins_{};
  std::uint64_t used_ = 0;  // strips holding entries, so clear() touches only those
  int length_ = 0;
};

}  // namespace korvex
