// The recogniser: backgrounds, ink, learning, the glyphs' byte form, and the accuracy on numbers
// drawn with Cairo and Pango the way a casino client draws its result box.
#include "reading/glyph_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "drawn_box.h"

namespace korvex::reading {
namespace {

using platform::RgbImage;
using testing::Colour;
using testing::Drawing;
using testing::Font;

RgbImage plain(int w, int h, Colour c) {
  RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.set(x, y, c);
  }
  return image;
}

void fillRect(RgbImage& image, int x0, int y0, int x1, int y1, Colour c) {
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) image.set(x, y, c);
  }
}

Colour pocketColour(int n) {
  switch (colourOfNumber(n)) {
    case BoxColour::Red:
      return testing::kRed;
    case BoxColour::Green:
      return testing::kGreen;
    default:
      return testing::kBlack;
  }
}

TEST(GlyphReader, NumbersHaveTheirPocketsColours) {
  const std::vector<int> red = {1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
  EXPECT_EQ(colourOfNumber(0), BoxColour::Green);
  for (int n = 1; n <= 36; ++n) {
    const bool isRed = std::find(red.begin(), red.end(), n) != red.end();
    EXPECT_EQ(colourOfNumber(n), isRed ? BoxColour::Red : BoxColour::Black) << n;
  }
  EXPECT_EQ(colourName(BoxColour::Red), "red");
  EXPECT_EQ(colourName(BoxColour::Black), "black");
  EXPECT_EQ(colourName(BoxColour::Green), "green");
  EXPECT_EQ(colourName(BoxColour::Other), "other");
}

TEST(GlyphReader, TheBackgroundIsTheColourOfMostOfTheBorder) {
  struct Case {
    const char* what;
    Colour colour;
    BoxColour expected;
  };
  const Case cases[] = {
      {"client red", {190, 24, 36}, BoxColour::Red}, {"dark red", {120, 10, 16}, BoxColour::Red},
      {"bright red", {235, 40, 30}, BoxColour::Red}, {"black", {10, 10, 10}, BoxColour::Black},
      {"charcoal", {40, 42, 46}, BoxColour::Black},  {"felt green", {18, 112, 48}, BoxColour::Green},
      {"dark green", {8, 70, 30}, BoxColour::Green}, {"light green", {40, 170, 80}, BoxColour::Green},
      {"blue", {30, 60, 200}, BoxColour::Other},     {"white", {245, 245, 245}, BoxColour::Other},
      {"grey", {128, 128, 128}, BoxColour::Other},   {"orange", {230, 140, 20}, BoxColour::Other},
      {"purple", {120, 30, 140}, BoxColour::Other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RgbImage box = plain(60, 30, c.colour);
    EXPECT_EQ(backgroundOf(box), c.expected);
    EXPECT_TRUE(isBlank(box));
    EXPECT_FALSE(inkOf(box).has_value());
    // A number on it and a few stray pixels on the border do not change the background.
    const bool light = c.colour[0] + c.colour[1] + c.colour[2] > 3 * 128;
    fillRect(box, 20, 8, 30, 22, light ? Colour{10, 10, 10} : Colour{250, 250, 250});
    fillRect(box, 0, 0, 3, 1, {0, 0, 255});
    EXPECT_EQ(backgroundOf(box), c.expected);
    EXPECT_FALSE(isBlank(box));
  }
}

TEST(GlyphReader, ABoxWithoutOneMainBorderColourHasNoClearBackground) {
  // Left half red, right half green: neither colour is most of the border.
  RgbImage box = plain(40, 20, testing::kRed);
  fillRect(box, 20, 0, 40, 20, testing::kGreen);
  EXPECT_EQ(backgroundOf(box), BoxColour::Other);
  EXPECT_FALSE(isBlank(box));
  EXPECT_FALSE(inkOf(box).has_value());
  GlyphBook book;
  EXPECT_FALSE(book.learn(5, box));
}

TEST(GlyphReader, InkIsCroppedToItsBoundsWithCoverageFromTheBackground) {
  RgbImage box = plain(50, 30, testing::kBlack);
  fillRect(box, 10, 5, 20, 25, testing::kWhite);  // full ink, 10 × 20
  // A half-tone column beside it, as antialiasing leaves.
  for (int y = 5; y < 25; ++y) box.set(20, y, {136, 136, 135});
  const auto ink = inkOf(box);
  ASSERT_TRUE(ink.has_value());
  EXPECT_EQ(ink->background, BoxColour::Black);
  EXPECT_EQ(ink->width, 11);
  EXPECT_EQ(ink->height, 20);
  ASSERT_EQ(ink->coverage.size(), 11u * 20u);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 10; ++x) EXPECT_FLOAT_EQ(ink->coverage[static_cast<std::size_t>(y * 11 + x)], 1.0f);
    const float half = ink->coverage[static_cast<std::size_t>(y * 11 + 10)];
    EXPECT_GT(half, 0.35f);
    EXPECT_LT(half, 0.6f);
  }
  // Noise of a few levels is no ink: a noisy plain box is blank.
  RgbImage noisy = plain(50, 30, testing::kGreen);
  for (int i = 0; i < 50 * 30; ++i)
    noisy.rgb[static_cast<std::size_t>(i) * 3 + 1] += static_cast<std::uint8_t>(i % 7);
  EXPECT_TRUE(isBlank(noisy));
  EXPECT_FALSE(inkOf(noisy).has_value());
}

const Font kSans{"DejaVu Sans", false};
const Font kSansBold{"DejaVu Sans", true};
const Font kCondensed{"DejaVu Sans Condensed", false};
const Font kCondensedBold{"DejaVu Sans Condensed", true};
const Font kLight{"DejaVu Sans Light", false};
const Font kSerif{"DejaVu Serif", false};
const Font kSerifBold{"DejaVu Serif", true};
const Font kMono{"DejaVu Sans Mono", false};
const Font kMonoBold{"DejaVu Sans Mono", true};

Drawing drawingOf(int n, Font font, int size, Colour ink) {
  Drawing d{.font = font, .size = size, .number = n, .background = pocketColour(n), .ink = ink};
  // No client draws black on black: black ink goes with white on the black pockets.
  if (ink == testing::kInkBlack && colourOfNumber(n) == BoxColour::Black) d.ink = testing::kWhite;
  return d;
}

GlyphBook bookOf(Font font, int size, Colour ink) {
  GlyphBook book;
  for (int n = 0; n <= 36; ++n) {
    Drawing d = drawingOf(n, font, size, ink);
    d.noiseSeed = 1000u + static_cast<unsigned>(n);
    EXPECT_TRUE(book.learn(n, testing::draw(d))) << n;
  }
  return book;
}

TEST(GlyphBook, LearningKeepsTheNewestFewGlyphsOfANumberAndNoDuplicates) {
  GlyphBook book;
  EXPECT_FALSE(book.knows(7));
  // The same picture again (other noise) refreshes its glyph.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Drawing d = drawingOf(7, kSans, 24, testing::kWhite);
    d.noiseSeed = seed;
    ASSERT_TRUE(book.learn(7, testing::draw(d)));
  }
  EXPECT_EQ(book.glyphCount(), 1u);
  EXPECT_TRUE(book.knows(7));
  // Other pictures of 7 each take a place, up to kGlyphsPerNumber; then the oldest goes.
  const Font fonts[] = {kSerif, kMono, kSansBold, kCondensed, kSerifBold};
  for (const Font& f : fonts) ASSERT_TRUE(book.learn(7, testing::draw(drawingOf(7, f, 24, testing::kWhite))));
  ASSERT_EQ(book.glyphCount(), GlyphBook::kGlyphsPerNumber);
  // The newest are kept, oldest first: each is the glyph a book of its font alone learns.
  for (std::size_t i = 0; i < GlyphBook::kGlyphsPerNumber; ++i) {
    GlyphBook alone;
    ASSERT_TRUE(alone.learn(7, testing::draw(drawingOf(7, fonts[i + 1], 24, testing::kWhite))));
    EXPECT_EQ(book.glyphs()[i], alone.glyphs().front()) << fonts[i + 1].family;
  }
  // Another number has places of its own.
  ASSERT_TRUE(book.learn(8, testing::draw(drawingOf(8, kSans, 24, testing::kWhite))));
  EXPECT_EQ(book.glyphCount(), GlyphBook::kGlyphsPerNumber + 1);
  EXPECT_TRUE(book.knows(8));
}

TEST(GlyphBook, LearningRefusesWhatCannotBeANumbersPicture) {
  const RgbImage seven = testing::draw(drawingOf(7, kSans, 24, testing::kWhite));
  struct Case {
    const char* what;
    int n;
    RgbImage box;
  };
  const Case cases[] = {
      {"number below 0", -1, seven},
      {"number above 36", 37, seven},
      {"blank box", 7, plain(60, 38, testing::kRed)},
      {"red box named as a black number", 8, seven},
      {"red box named as zero", 0, seven},
      {"empty picture", 7, RgbImage{}},
      {"blue box", 7, testing::draw({.font = kSans, .size = 24, .number = 7, .background = {30, 60, 200}})},
      {"a caption on the number's colour", 7,
       testing::draw({.font = kSans, .size = 12, .background = testing::kRed, .width = 96, .height = 40,
                      .text = "NO MORE BETS"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GlyphBook book;
    EXPECT_FALSE(book.learn(c.n, c.box));
    EXPECT_TRUE(book.empty());
  }
}

// Captions clients show in the result box between spins, in the box's size and colours.
RgbImage caption(const std::string& text, int size, Font font = kSansBold, int width = 96, int height = 40) {
  return testing::draw(
      {.font = font, .size = size, .background = testing::kBlack, .width = width, .height = height, .text = text});
}

TEST(GlyphReader, OnlyInkOfOneOrTwoDigitsCouldBeANumber) {
  // Every number in every face the accuracy test uses, small and large.
  for (const Font font : {kSans, kSansBold, kCondensed, kCondensedBold, kLight, kSerif, kSerifBold, kMono, kMonoBold}) {
    for (const int size : {12, 20, 30, 44}) {
      for (int n = 0; n <= 36; ++n) {
        const auto ink = inkOf(testing::draw(drawingOf(n, font, size, testing::kWhite)));
        ASSERT_TRUE(ink.has_value()) << font.family << " " << size << " " << n;
        EXPECT_TRUE(couldBeNumber(*ink)) << font.family << (font.bold ? " bold " : " ") << size << ": " << n;
      }
    }
  }
  struct Case {
    const char* what;
    RgbImage box;
  };
  const Case captions[] = {
      {"one line", caption("NO MORE BETS", 12)},
      {"two lines", caption("NO MORE\nBETS", 13)},
      {"two lines, tall", caption("PLACE\nBETS", 16, kSans, 70, 60)},
      {"a short word", caption("WAIT", 18)},
      {"a serif word", caption("Spin", 22, kSerif)},
  };
  for (const Case& c : captions) {
    SCOPED_TRACE(c.what);
    const auto ink = inkOf(c.box);
    ASSERT_TRUE(ink.has_value());
    EXPECT_FALSE(couldBeNumber(*ink)) << ink->width << " x " << ink->height;
  }
}

TEST(GlyphReader, AGradientFaceWithRoundedCornersKeepsItsColourAndDigits) {
  for (const int n : {0, 7, 26, 33}) {
    SCOPED_TRACE(n);
    Drawing flat = drawingOf(n, kSansBold, 30, testing::kWhite);
    Drawing glossy = flat;
    glossy.gradient = 0.35;
    glossy.cornerRadius = 9;
    glossy.noiseSeed = 77;
    EXPECT_EQ(backgroundOf(testing::draw(glossy)), colourOfNumber(n));
    // The rounded corners are no ink: the gradient face's ink is the flat face's.
    const auto flatInk = inkOf(testing::draw(flat));
    const auto glossyInk = inkOf(testing::draw(glossy));
    ASSERT_TRUE(flatInk && glossyInk);
    EXPECT_NEAR(glossyInk->width, flatInk->width, 1);
    EXPECT_NEAR(glossyInk->height, flatInk->height, 1);
    GlyphBook book;
    ASSERT_TRUE(book.learn(n, testing::draw(glossy)));
    glossy.noiseSeed = 78;
    glossy.dx = 1.5;
    const Reading r = book.read(testing::draw(glossy));
    EXPECT_EQ(r.number, std::optional<int>(n)) << r.why;
  }
  // Page colour round a flat box (the player marked its outer corners) is no ink either.
  Drawing rounded = drawingOf(17, kSans, 24, testing::kWhite);
  rounded.cornerRadius = 8;
  const auto ink = inkOf(testing::draw(rounded));
  const auto square = inkOf(testing::draw(drawingOf(17, kSans, 24, testing::kWhite)));
  ASSERT_TRUE(ink && square);
  EXPECT_EQ(ink->width, square->width);
  EXPECT_EQ(ink->height, square->height);
}

TEST(GlyphBook, APictureOfNoResultIsNeverReadAndKeepsInTheByteForm) {
  GlyphBook book;
  const RgbImage ring = caption("O", 26);  // a sign of a digit's shape between spins
  ASSERT_TRUE(book.learn(0, testing::draw(drawingOf(0, kSansBold, 26, testing::kWhite))));
  ASSERT_TRUE(book.learnNotAResult(ring));
  EXPECT_FALSE(book.learnNotAResult(plain(60, 38, testing::kBlack))) << "a blank box has nothing to keep";
  const Reading r = book.read(ring);
  EXPECT_TRUE(r.notAResult);
  EXPECT_FALSE(r.number.has_value());
  EXPECT_TRUE(book.read(testing::draw(drawingOf(0, kSansBold, 26, testing::kWhite))).number.has_value());
  // Only the newest few are kept.
  for (int k = 0; k < 12; ++k) book.learnNotAResult(caption(std::string(1, static_cast<char>('A' + k)), 20 + k));
  EXPECT_EQ(book.glyphCount(), 1 + GlyphBook::kNotAResultGlyphs);
  std::string why;
  const auto again = GlyphBook::parse(book.serialize(), why);
  ASSERT_TRUE(again.has_value()) << why;
  EXPECT_EQ(again->glyphs(), book.glyphs());
  EXPECT_TRUE(again->knows(GlyphBook::kNotAResult));
}

TEST(GlyphBook, ADeclinedReadingSaysWhy) {
  GlyphBook book;
  const RgbImage seven = testing::draw(drawingOf(7, kSans, 24, testing::kWhite));
  Reading r = book.read(seven);
  EXPECT_FALSE(r.number.has_value());
  EXPECT_EQ(r.bestNumber, -1);
  EXPECT_NE(r.why.find("no glyph"), std::string::npos) << r.why;

  ASSERT_TRUE(book.learn(7, seven));
  r = book.read(seven);
  ASSERT_EQ(r.number, 7) << r.why;
  EXPECT_TRUE(r.why.empty());

  struct Case {
    const char* what;
    RgbImage box;
    const char* says;
  };
  const Case cases[] = {
      {"blank", plain(60, 38, testing::kRed), "blank"},
      {"no clear background",
       [] {
         RgbImage b = plain(60, 38, testing::kRed);
         fillRect(b, 30, 0, 60, 38, testing::kGreen);
         return b;
       }(),
       "background"},
      {"seven on black",
       testing::draw({.font = kSans, .size = 24, .number = 7, .background = testing::kBlack}),
       "background is black"},
      {"too small a box", plain(7, 30, testing::kRed), "8x8 to 400x200"},
      {"too wide a box", plain(401, 30, testing::kRed), "8x8 to 400x200"},
      {"too tall a box", plain(60, 201, testing::kRed), "8x8 to 400x200"},
      {"pixels missing",
       [] {
         RgbImage b = plain(60, 38, testing::kRed);
         b.rgb.resize(b.rgb.size() - 3);
         return b;
       }(),
       "8x8 to 400x200"},
      {"unlearned number", testing::draw(drawingOf(4, kSans, 24, testing::kWhite)), "no glyph"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading d = book.read(c.box);
    EXPECT_FALSE(d.number.has_value());
    EXPECT_NE(d.why.find(c.says), std::string::npos) << d.why;
  }
}

// The rule's two tests on the scores, with a book of two numbers alike in small bold digits (a
// right reading of 16 leads 18 by about 0.05 there).
TEST(GlyphBook, TheRuleTakesTheBestNumberOnlyAboveTheThresholdAndClearOfTheNext) {
  GlyphBook book;
  for (int n : {16, 18})
    ASSERT_TRUE(book.learn(n, testing::draw(drawingOf(n, kSansBold, 14, testing::kWhite))));
  Drawing d = drawingOf(16, kSansBold, 14, testing::kWhite);
  d.dx = 2;
  d.noiseSeed = 3;
  const RgbImage sixteen = testing::draw(d);
  const Reading plain = book.read(sixteen);
  ASSERT_EQ(plain.number, 16) << plain.why;
  ASSERT_EQ(plain.bestNumber, 16);
  const double lead = plain.best - plain.runnerUp;
  ASSERT_GT(lead, 0);
  struct Case {
    const char* what;
    ReadRule rule;
    bool read;
    const char* says;
  };
  const Case cases[] = {
      {"threshold just below the score", {plain.best - 0.001, 0}, true, ""},
      {"threshold just above the score", {plain.best + 0.001, 0}, false, "below"},
      {"margin just below the lead", {0, lead - 0.001}, true, ""},
      {"margin just above the lead", {0, lead + 0.001}, false, "too close to another number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Reading r = book.read(sixteen, c.rule);
    EXPECT_EQ(r.bestNumber, 16);
    EXPECT_DOUBLE_EQ(r.best, plain.best);
    EXPECT_DOUBLE_EQ(r.runnerUp, plain.runnerUp);
    EXPECT_EQ(r.number.has_value(), c.read) << r.why;
    EXPECT_NE(r.why.find(c.says), std::string::npos) << r.why;
  }
}

// A glyph file written by hand: the header, the glyphs as given, then the FNV-1a hash of it all.
struct FileGlyph {
  unsigned number, background, width, height;
  std::size_t coverageBytes;  // as many as width × height in a sound file
};

std::string put16(unsigned v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}

std::string withHash(std::string bytes) {
  std::uint32_t h = 2166136261u;
  for (const char c : bytes) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return bytes + put16(h & 0xFFFF) + put16(h >> 16);
}

std::string glyphFile(const std::vector<FileGlyph>& glyphs, std::string_view magic = "KVXGLYPH",
                      unsigned version = 1) {
  std::string bytes = std::string(magic) + put16(version) + put16(static_cast<unsigned>(glyphs.size()));
  for (const FileGlyph& g : glyphs) {
    bytes += static_cast<char>(g.number);
    bytes += static_cast<char>(g.background);
    bytes += put16(g.width) + put16(g.height) + std::string(g.coverageBytes, '\x80');
  }
  return withHash(bytes);
}

constexpr unsigned kRedByte = static_cast<unsigned>(BoxColour::Red);
constexpr unsigned kBlackByte = static_cast<unsigned>(BoxColour::Black);

TEST(GlyphBook, TheByteFormReadsBackAsTheSameBook) {
  GlyphBook book;
  for (int n : {0, 5, 10, 36})
    ASSERT_TRUE(book.learn(n, testing::draw(drawingOf(n, kSerif, 22, testing::kGold))));
  ASSERT_TRUE(book.learn(5, testing::draw(drawingOf(5, kMono, 22, testing::kGold))));
  std::string why;
  const auto again = GlyphBook::parse(book.serialize(), why);
  ASSERT_TRUE(again.has_value()) << why;
  EXPECT_EQ(again->glyphs(), book.glyphs());
  EXPECT_EQ(again->serialize(), book.serialize());
  // An empty book too.
  const auto none = GlyphBook::parse(GlyphBook().serialize(), why);
  ASSERT_TRUE(none.has_value()) << why;
  EXPECT_TRUE(none->empty());
  // A hand-made file of the same form is read.
  const auto made = GlyphBook::parse(glyphFile({{7, kRedByte, 3, 2, 6}}), why);
  ASSERT_TRUE(made.has_value()) << why;
  ASSERT_EQ(made->glyphCount(), 1u);
  EXPECT_TRUE(made->knows(7));
  EXPECT_FLOAT_EQ(made->glyphs()[0].ink.coverage[0], 128.0f / 255.0f);
}

TEST(GlyphBook, TheByteFormRefusesWhatItDidNotWrite) {
  const std::string sound = glyphFile({{7, kRedByte, 3, 2, 6}, {8, kBlackByte, 2, 2, 4}});
  std::string badHash = sound;
  badHash[20] = static_cast<char>(badHash[20] ^ 1);
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const std::vector<FileGlyph> fiveSevens(5, FileGlyph{7, kRedByte, 2, 2, 4});
  const std::vector<FileGlyph> nineNoResults(9, FileGlyph{255, kBlackByte, 2, 2, 4});
  const Case cases[] = {
      {"empty", "", "not a glyph file"},
      {"another magic", glyphFile({}, "KVXGLYPX"), "not a glyph file"},
      {"text", "7\n8\n9\n", "not a glyph file"},
      {"another version", glyphFile({}, "KVXGLYPH", 3), "version 3"},
      {"header cut short", std::string("KVXGLYPH") + put16(1), "cut short"},
      {"absurd glyph count", glyphFile({}).substr(0, 10) + put16(60000) + std::string(8, '\0'),
       "60000 glyphs"},
      {"number 37", glyphFile({{37, kBlackByte, 2, 2, 4}}), "not 0..36"},
      {"number 255", glyphFile({{255, kBlackByte, 2, 2, 4}}), "not 0..36"},
      {"a red number on black", glyphFile({{7, kBlackByte, 2, 2, 4}}), "colour of 7"},
      {"an unknown colour", glyphFile({{8, 9, 2, 2, 4}}), "colour of 8"},
      {"zero width", glyphFile({{7, kRedByte, 0, 2, 0}}), "out of range"},
      {"absurd size", glyphFile({{7, kRedByte, 60000, 60000, 0}}), "out of range"},
      {"coverage cut short", glyphFile({{7, kRedByte, 10, 10, 5}}), "cut short"},
      {"too many of one number", glyphFile(fiveSevens), "more glyphs of 7"},
      {"too many pictures of no result", glyphFile(nineNoResults, "KVXGLYPH", 2), "more glyphs of no result"},
      {"hash missing", sound.substr(0, sound.size() - 4), "cut short"},
      {"bytes after the end", sound + "x", "after its end"},
      {"damaged", badHash, "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(GlyphBook::parse(c.bytes, why).has_value());
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }
  // Every cut of a sound file is refused with a reason.
  for (std::size_t n = 0; n < sound.size(); ++n) {
    std::string why;
    EXPECT_FALSE(GlyphBook::parse(std::string_view(sound).substr(0, n), why).has_value()) << n;
    EXPECT_FALSE(why.empty()) << n;
  }
}

// --- Accuracy on drawn numbers ---------------------------------------------------------------

// A client's look: the font, the digits' size and the ink; the book learns one picture of each
// number in it, centred.
struct Look {
  Font font;
  int size;
  Colour ink;
  Font unseen;  // a font of another design, never learned for this look
};

std::vector<Look> looks() {
  const Colour inks[] = {testing::kWhite, testing::kGold, testing::kInkBlack};
  // Each look's unseen font is of another design: DejaVu's sans faces (plain, condensed, light,
  // mono) share their digits' shapes, so one of them is no stranger to another.
  const std::pair<Font, Font> fonts[] = {
      {kSans, kSerif},         {kSansBold, kSerifBold}, {kCondensed, kSerif},    {kCondensedBold, kSerifBold},
      {kLight, kSerif},        {kSerif, kSans},         {kSerifBold, kSansBold}, {kMono, kSerif},
      {kMonoBold, kSerifBold},
  };
  const int sizes[] = {14, 19, 25, 32, 40};
  std::vector<Look> out;
  std::size_t i = 0;
  for (const auto& [font, unseen] : fonts) {
    for (int size : sizes) out.push_back({font, size, inks[i++ % 3], unseen});
  }
  return out;
}

struct Outcome {
  int right = 0, declined = 0, wrong = 0;
  std::vector<double> rightScores;  // the right number's score when it is the best
  std::vector<double> wrongScores;  // the best score of any wrong number
  std::vector<double> rightLeads;   // the right number's lead over the best wrong one
  // Pictures that must be declined: the best scores, and the leads of those the colour of the box
  // does not rule out (which only the threshold and the margin can decline).
  std::vector<double> impostorScores;
  std::vector<double> impostorLeads;
};

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return std::nan("");
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::lround(q * static_cast<double>(v.size() - 1)))];
}

// Reads the box and keeps the outcome with the rule-free figures (scores and leads), from which the
// acceptance rule is chosen and against which it is checked.
void tally(Outcome& o, const GlyphBook& book, const RgbImage& box, int truth, bool mustDecline) {
  const Reading r = book.read(box);
  if (!r.number) {
    ++o.declined;
  } else if (*r.number == truth && !mustDecline) {
    ++o.right;
  } else {
    ++o.wrong;
  }
  if (r.bestNumber < 0) return;
  if (mustDecline) {
    o.impostorScores.push_back(r.best);
    if (colourOfNumber(r.bestNumber) == backgroundOf(box)) o.impostorLeads.push_back(r.best - r.runnerUp);
  } else if (r.bestNumber == truth) {
    o.rightScores.push_back(r.best);
    o.wrongScores.push_back(r.runnerUp);
    o.rightLeads.push_back(r.best - r.runnerUp);
  } else {
    o.wrongScores.push_back(r.best);
  }
}

// The pictures that must never be read, each made from a look and the drawing of a number in it.
struct Impostor {
  const char* group;
  bool unseenFontsBook;  // read with the book of the look's unseen font instead of its own
  std::function<RgbImage(const Look&, const Drawing&)> picture;
};

void overBox(cairo_t* cr, int w, int h, bool stripe) {
  if (stripe) {
    testing::setSource(cr, testing::kGold);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 0, h * 0.2);
    cairo_line_to(cr, w, h * 0.8);
    cairo_stroke(cr);
  } else {
    testing::setSource(cr, testing::kWhite, 0.4);
    cairo_rectangle(cr, 0, h * 0.4, w, h * 0.25);
    cairo_fill(cr);
  }
}

RgbImage crossFade(const Look& look, const Drawing& d, int to) {
  Drawing next = drawingOf(to, look.font, look.size, look.ink);
  next.noiseSeed = d.noiseSeed;
  return testing::blend(testing::draw(d), testing::draw(next));
}

const Impostor kImpostors[] = {
    // A font never learned for this client (its own book knows it).
    {"b. unseen font", true, [](const Look&, const Drawing& d) { return testing::draw(d); }},
    // Only the top of the number drawn yet.
    {"c. half drawn", false,
     [](const Look&, Drawing d) {
       d.keepTop = 0.5;
       return testing::draw(d);
     }},
    {"c. half drawn", false,
     [](const Look&, Drawing d) {
       d.keepTop = 0.7;
       return testing::draw(d);
     }},
    // Half way from one result to the next: a number of the same width, one of another.
    {"d. cross-fade", false,
     [](const Look& look, const Drawing& d) {
       return crossFade(look, d, d.number == 36 ? 35 : d.number + 1);
     }},
    {"d. cross-fade", false,
     [](const Look& look, const Drawing& d) { return crossFade(look, d, (d.number + 7) % 37); }},
    // Something across the box: a translucent bar, a thin stripe.
    {"e. overlay", false,
     [](const Look&, const Drawing& d) {
       return testing::draw(d, [](cairo_t* cr, int w, int h) { overBox(cr, w, h, false); });
     }},
    {"e. overlay", false,
     [](const Look&, const Drawing& d) {
       return testing::draw(d, [](cairo_t* cr, int w, int h) { overBox(cr, w, h, true); });
     }},
    // The number's picture on another pocket's colour, or on a colour of none.
    {"f. wrong background", false,
     [](const Look&, Drawing d) {
       d.background = colourOfNumber(d.number) == BoxColour::Black ? testing::kRed : testing::kBlack;
       if (d.ink == testing::kInkBlack) d.ink = testing::kWhite;
       return testing::draw(d);
     }},
    {"f. wrong background", false,
     [](const Look&, Drawing d) {
       d.background = {30, 60, 200};
       return testing::draw(d);
     }},
};

TEST(GlyphReaderAccuracy, DrawnNumbersAreReadRightAndEveryImpostorIsDeclined) {
  struct Shift {
    double dx, dy;
  };
  // The book's pictures are centred; readings come from elsewhere in the box, off the pixel grid.
  const Shift shifts[] = {{-3, -2.5}, {2.5, 1}, {3, 3}, {-1.5, 2}, {0.5, -3}};
  const std::string learnedGroup = "a. learned font, moved, noisy";
  std::map<std::string, Outcome> groups;
  for (const Look& look : looks()) {
    const GlyphBook book = bookOf(look.font, look.size, look.ink);
    const GlyphBook unseenFontsBook = bookOf(look.unseen, look.size, look.ink);
    for (int n = 0; n <= 36; ++n) {
      Drawing base = drawingOf(n, look.font, look.size, look.ink);
      base.noiseSeed = static_cast<unsigned>(look.size * 100 + n + 1);
      for (const Shift& s : shifts) {
        Drawing d = base;
        d.dx = s.dx;
        d.dy = s.dy;
        d.noiseSeed += static_cast<unsigned>(s.dx * 10 + s.dy * 100 + 1000);
        tally(groups[learnedGroup], book, testing::draw(d), n, false);
      }
      for (const Impostor& i : kImpostors) {
        tally(groups[i.group], i.unseenFontsBook ? unseenFontsBook : book, i.picture(look, base), n, true);
      }
    }
  }

  std::printf("rule: threshold %.3f, margin %.3f\n", kReadRule.threshold, kReadRule.margin);
  std::printf("%-30s %7s %9s %6s\n", "case group", "right", "declined", "wrong");
  for (const auto& [name, o] : groups)
    std::printf("%-30s %7d %9d %6d\n", name.c_str(), o.right, o.declined, o.wrong);
  const Outcome& learned = groups[learnedGroup];
  const auto& rs = learned.rightScores;
  std::printf("right number's score: min %.4f, 0.1%% %.4f, 0.5%% %.4f, median %.4f\n", quantile(rs, 0),
              quantile(rs, 0.001), quantile(rs, 0.005), quantile(rs, 0.5));
  std::printf("best wrong number's score: median %.4f, 99.9%% %.4f, max %.4f\n",
              quantile(learned.wrongScores, 0.5), quantile(learned.wrongScores, 0.999),
              quantile(learned.wrongScores, 1));
  std::printf("right number's lead: min %.4f, 0.1%% %.4f, 0.5%% %.4f, median %.4f\n",
              quantile(learned.rightLeads, 0), quantile(learned.rightLeads, 0.001),
              quantile(learned.rightLeads, 0.005), quantile(learned.rightLeads, 0.5));
  for (const auto& [name, o] : groups) {
    if (name == learnedGroup) continue;
    if (o.impostorScores.empty()) {
      std::printf("%-30s never within a glyph's size\n", name.c_str());
    } else if (o.impostorLeads.empty()) {
      std::printf("%-30s best score: median %.4f, max %.4f; the colour never agrees\n", name.c_str(),
                  quantile(o.impostorScores, 0.5), quantile(o.impostorScores, 1));
    } else {
      std::printf("%-30s best score: median %.4f, max %.4f; lead where the colour agrees: max %.4f\n",
                  name.c_str(), quantile(o.impostorScores, 0.5), quantile(o.impostorScores, 1),
                  quantile(o.impostorLeads, 1));
    }
  }

  const int total = learned.right + learned.declined + learned.wrong;
  EXPECT_GE(learned.right, total * 0.995) << "read right: " << learned.right << " of " << total;
  for (const auto& [name, o] : groups) {
    SCOPED_TRACE(name);
    EXPECT_EQ(o.wrong, 0);
  }
}

}  // namespace
}  // namespace korvex::reading
