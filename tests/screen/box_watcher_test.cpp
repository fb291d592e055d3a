// The result box's watcher as the program drives it: every 100 ms a capture of the box from the
// screen port (here the fake screen, whose picture the test changes on a simulated clock), each
// copy handed to the watcher. The pictures are drawn from blocks: a result is the box's colour with
// the number in seven-segment digits, a blank box one colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/screen_fake.h"
#include "reading/box_watcher.h"

namespace korvex::reading {
namespace {

using platform::FakeScreen;
using platform::RgbImage;
using platform::ScreenRect;
using Colour = std::array<std::uint8_t, 3>;

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr ScreenRect kBox{100, 60, 60, 40};
constexpr Colour kDesk{20, 90, 40};
constexpr Colour kBlankBox{60, 60, 70};
constexpr Colour kInk{240, 240, 230};
constexpr int kSampleMs = 100;
constexpr int kFlickerMs = 30;

void fill(RgbImage& image, ScreenRect r, Colour c) {
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) image.set(x, y, c);
  }
}

Colour boxColour(int number) {
  static constexpr std::array<int, 18> kRed{1,  3,  5,  7,  9,  12, 14, 16, 18,
                                            19, 21, 23, 25, 27, 30, 32, 34, 36};
  if (number == 0) return {0, 140, 50};
  return std::find(kRed.begin(), kRed.end(), number) != kRed.end() ? Colour{190, 20, 30} : Colour{25, 25, 25};
}

// One digit, 16 x 28 pixels with its top-left corner at (x, y), as lit segments of a seven-segment
// display (a top, b top right, c bottom right, d bottom, e bottom left, f top left, g middle).
void drawDigit(RgbImage& image, int x, int y, int digit) {
  static constexpr std::array<const char*, 10> kLit{"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                                    "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
  const std::string lit = kLit[static_cast<std::size_t>(digit)];
  const auto on = [&](char segment) { return lit.find(segment) != std::string::npos; };
  if (on('a')) fill(image, {x, y, 16, 3}, kInk);
  if (on('b')) fill(image, {x + 13, y, 3, 14}, kInk);
  if (on('c')) fill(image, {x + 13, y + 14, 3, 14}, kInk);
  if (on('d')) fill(image, {x, y + 25, 16, 3}, kInk);
  if (on('e')) fill(image, {x, y + 14, 3, 14}, kInk);
  if (on('f')) fill(image, {x, y, 3, 14}, kInk);
  if (on('g')) fill(image, {x, y + 13, 16, 3}, kInk);
}

// The result box as a picture of its own, showing `number`, or blank for -1.
RgbImage boxPicture(int number) {
  RgbImage box(kBox.width, kBox.height);
  if (number < 0) {
    fill(box, {0, 0, box.width, box.height}, kBlankBox);
    return box;
  }
  fill(box, {0, 0, box.width, box.height}, boxColour(number));
  if (number >= 10) drawDigit(box, 10, 6, number / 10);
  drawDigit(box, number >= 10 ? 32 : 22, 6, number % 10);
  return box;
}

// The whole screen with `box` in the result box's place.
RgbImage screenWith(const RgbImage& box) {
  RgbImage screen(kScreenWidth, kScreenHeight);
  fill(screen, {0, 0, kScreenWidth, kScreenHeight}, kDesk);
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < box.width; ++x) screen.set(kBox.x + x, kBox.y + y, box.at(x, y));
  }
  return screen;
}

// The number a copy of the box shows exactly; -1 for a blank box, -2 for anything else.
int numberIn(const RgbImage& copy) {
  for (int n = -1; n <= 36; ++n) {
    if (copy == boxPicture(n)) return n;
  }
  return -2;
}

enum class Show { Number, Flicker, Blank };

struct Phase {
  Show show;
  int ms;
  int number = 0;
};

// Plays `phases` on the fake screen, one after the other, on a simulated clock in 10 ms steps: a
// flicker draws a new random number every 30 ms, never one drawn in its last 300 ms (so the
// watcher's samples, 100 ms apart, never meet one number three times running, as with a client's
// spinning numbers). Every 100 ms the box is captured and handed to the watcher; returns the
// numbers of the results.
std::vector<int> play(const std::vector<Phase>& phases, unsigned seed = 17) {
  std::mt19937 rng(seed);
  std::deque<int> recent;
  FakeScreen screen(screenWith(boxPicture(-1)));
  BoxWatcher watcher;
  std::vector<int> results;
  int t = 0;
  for (const Phase& phase : phases) {
    for (int inPhase = 0; inPhase < phase.ms; inPhase += 10, t += 10) {
      if (phase.show == Show::Number && inPhase == 0) screen.setPicture(screenWith(boxPicture(phase.number)));
      if (phase.show == Show::Blank && inPhase == 0) screen.setPicture(screenWith(boxPicture(-1)));
      if (phase.show == Show::Flicker && inPhase % kFlickerMs == 0) {
        int n = 0;
        do n = std::uniform_int_distribution<int>(0, 36)(rng);
        while (std::find(recent.begin(), recent.end(), n) != recent.end());
        recent.push_back(n);
        if (recent.size() > 10) recent.pop_front();
        screen.setPicture(screenWith(boxPicture(n)));
      }
      if (t % kSampleMs != 0) continue;
      RgbImage copy;
      std::string whyNot;
      EXPECT_TRUE(screen.capture(kBox, copy, whyNot)) << whyNot;
      if (const auto result = watcher.sample(copy)) results.push_back(numberIn(*result));
    }
  }
  return results;
}

struct Scenario {
  const char* name;
  std::vector<Phase> phases;
  std::vector<int> results;
};

TEST(BoxWatcher, EachSpinsSettledNumberIsOneResult) {
  const std::vector<Scenario> scenarios{
      {"a number flickers through random numbers for 2 s, then settles",
       {{Show::Flicker, 2000}, {Show::Number, 1000, 17}},
       {17}},
      {"a box that stays the same", {{Show::Number, 5000, 17}}, {17}},
      {"a blank box", {{Show::Blank, 3000}}, {}},
      {"the same number twice with a spin's flicker between",
       {{Show::Number, 1000, 17}, {Show::Flicker, 2000}, {Show::Number, 1000, 17}},
       {17, 17}},
      {"the same number twice with a blank box between",
       {{Show::Number, 1000, 17}, {Show::Blank, 500}, {Show::Number, 1000, 17}},
       {17, 17}},
      {"the same number twice with a blank box seen in one sample between",
       {{Show::Number, 1000, 17}, {Show::Blank, 100}, {Show::Number, 1000, 17}},
       {17, 17}},
      {"two spins",
       {{Show::Flicker, 2000}, {Show::Number, 1500, 4}, {Show::Flicker, 2000}, {Show::Number, 1500, 32}},
       {4, 32}},
      {"one number straight after another", {{Show::Number, 1000, 17}, {Show::Number, 1000, 5}}, {17, 5}},
      {"a flicker, a blank box, then the number",
       {{Show::Flicker, 2000}, {Show::Blank, 800}, {Show::Number, 1000, 0}},
       {0}},
      {"a number shown for fewer than three samples is no result",
       {{Show::Flicker, 1000}, {Show::Number, 150, 17}, {Show::Flicker, 1000}, {Show::Number, 1000, 5}},
       {5}},
      {"a number shown for three samples is one",
       {{Show::Flicker, 1000}, {Show::Number, 300, 17}, {Show::Flicker, 1000}, {Show::Number, 1000, 5}},
       {17, 5}},
  };
  for (const Scenario& s : scenarios) {
    EXPECT_EQ(play(s.phases), s.results) << s.name;
  }
}

TEST(BoxWatcher, TheFlickerNeverSettlesWhateverTheRandomNumbers) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    EXPECT_EQ(play({{Show::Flicker, 2000}, {Show::Number, 1000, 23}}, seed), std::vector<int>{23})
        << "seed " << seed;
  }
}

TEST(BoxWatcher, TheResultIsTheSettledPictureAndOnlyTheSettlingSampleGivesIt) {
  BoxWatcher watcher;
  const RgbImage settled = boxPicture(31);
  EXPECT_FALSE(watcher.sample(boxPicture(2)));
  for (int i = 1; i < BoxWatcher::kSettledSamples; ++i)
    EXPECT_FALSE(watcher.sample(settled)) << "sample " << i;
  const auto result = watcher.sample(settled);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, settled);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(watcher.sample(settled)) << "the same box again, sample " << i;
}

TEST(BoxWatcher, ResetMakesTheNextSettledFrameAResultAgain) {
  BoxWatcher watcher;
  const RgbImage box = boxPicture(8);
  int results = 0;
  for (int i = 0; i < 6; ++i) results += watcher.sample(box) ? 1 : 0;
  EXPECT_EQ(results, 1);
  watcher.reset();
  for (int i = 1; i < BoxWatcher::kSettledSamples; ++i) EXPECT_FALSE(watcher.sample(box));
  EXPECT_TRUE(watcher.sample(box)) << "the first settled frame after reset() is a result";
}

// A copy of `box` with one channel of one pixel moved by `delta` (up, or down where it would pass 255).
RgbImage nudged(RgbImage box, int delta) {
  const std::size_t i = box.offset(30, 20) + 1;
  const int v = box.rgb[i];
  box.rgb[i] = static_cast<std::uint8_t>(v + delta <= 255 ? v + delta : v - delta);
  return box;
}

TEST(BoxWatcher, PicturesWithinTheChannelToleranceAreTheSame) {
  struct Case {
    int delta;
    bool same;
  };
  const std::vector<Case> cases{{0, true},
                                {1, true},
                                {BoxWatcher::kChannelTolerance, true},
                                {BoxWatcher::kChannelTolerance + 1, false},
                                {200, false}};
  for (const Case& c : cases) {
    for (int number : {-1, 11, 0}) {
      const RgbImage box = boxPicture(number);
      const RgbImage other = nudged(box, c.delta);
      // Settling: the nudged picture in the middle of three either continues the run or breaks it.
      BoxWatcher settling;
      settling.sample(box);
      settling.sample(other);
      EXPECT_EQ(settling.sample(box).has_value(), c.same && number >= 0)
          << "delta " << c.delta << ", number " << number;
      // A change between two settled boxes: the nudged picture, seen once, counts as something else.
      BoxWatcher changing;
      int results = 0;
      for (const RgbImage* frame : {&box, &box, &box, &other, &box, &box, &box}) {
        results += changing.sample(*frame) ? 1 : 0;
      }
      const int expected = number < 0 ? 0 : (c.same ? 1 : 2);
      EXPECT_EQ(results, expected) << "delta " << c.delta << ", number " << number;
    }
  }
}

TEST(BoxWatcher, ABoxOfOneColourIsBlankWithinTheTolerance) {
  struct Case {
    int delta;
    bool blank;
  };
  const std::vector<Case> cases{
      {0, true}, {BoxWatcher::kChannelTolerance, true}, {BoxWatcher::kChannelTolerance + 1, false}};
  for (const Case& c : cases) {
    // One pixel away from the first, and the box's last pixel, which blank checks reach last.
    for (ScreenRect at : {ScreenRect{30, 20, 1, 1}, ScreenRect{kBox.width - 1, kBox.height - 1, 1, 1}}) {
      RgbImage box = boxPicture(-1);
      Colour shifted = kBlankBox;
      shifted[2] = static_cast<std::uint8_t>(shifted[2] + c.delta);
      fill(box, at, shifted);
      BoxWatcher watcher;
      int results = 0;
      for (int i = 0; i < 5; ++i) results += watcher.sample(box) ? 1 : 0;
      EXPECT_EQ(results, c.blank ? 0 : 1) << "delta " << c.delta << " at " << at.x << "," << at.y;
    }
  }
}

TEST(BoxWatcher, APictureOfAnotherSizeIsAnotherPicture) {
  BoxWatcher watcher;
  const RgbImage box = boxPicture(26);
  RgbImage narrower(box.width - 1, box.height);
  for (int y = 0; y < narrower.height; ++y) {
    for (int x = 0; x < narrower.width; ++x) narrower.set(x, y, box.at(x, y));
  }
  int results = 0;
  for (const RgbImage* frame :
       std::vector<const RgbImage*>{&box, &box, &box, &narrower, &narrower, &narrower}) {
    results += watcher.sample(*frame) ? 1 : 0;
  }
  EXPECT_EQ(results, 2);
}

}  // namespace
}  // namespace korvex::reading

namespace korvex::reading {
namespace {

TEST(BoxWatcher, ThePointerNearTheBoxIsNoResultAndWhatStoodThereStaysTheBoxsPicture) {
  BoxWatcher watcher;
  const RgbImage seventeen = boxPicture(17);
  RgbImage lit = seventeen;  // the page lights the box under the pointer
  for (auto& c : lit.rgb) c = static_cast<std::uint8_t>(std::min(255, c + 60));
  std::vector<int> results;
  auto tick = [&](const RgbImage& frame, bool pointerNear) {
    if (pointerNear) {
      watcher.pointerNear();
      return;
    }
    if (const auto r = watcher.sample(frame)) results.push_back(numberIn(*r));
  };
  for (int i = 0; i < 3; ++i) tick(seventeen, false);
  ASSERT_EQ(results, std::vector<int>{17});
  ASSERT_NE(watcher.settledNow(), nullptr);
  // The pointer rests on the box for a second; the box is lit, and fades back after it left.
  for (int i = 0; i < 10; ++i) {
    tick(lit, true);
    ASSERT_NE(watcher.settledNow(), nullptr) << "what stood there when the pointer came";
    EXPECT_EQ(*watcher.settledNow(), seventeen);
  }
  for (int i = 0; i < BoxWatcher::kQuietTicksAfterPointer; ++i) tick(lit, false);
  for (int i = 0; i < 10; ++i) tick(seventeen, false);
  EXPECT_EQ(results, std::vector<int>{17}) << "the box's return to its picture is no new result";
  EXPECT_EQ(*watcher.settledNow(), seventeen);
  // A new result that came under the pointer counts once the pointer has gone; until it has
  // settled, the box shows nothing settled.
  tick(lit, true);
  for (int i = 0; i < BoxWatcher::kQuietTicksAfterPointer; ++i) tick(boxPicture(5), false);
  tick(boxPicture(5), false);
  EXPECT_EQ(watcher.settledNow(), nullptr);
  tick(boxPicture(5), false);
  tick(boxPicture(5), false);
  EXPECT_EQ(results, (std::vector<int>{17, 5}));
  EXPECT_EQ(*watcher.settledNow(), boxPicture(5));
}

}  // namespace
}  // namespace korvex::reading
