// Reads the number shown in a casino client's result box from glyphs learned from the player: no
// OCR, no guessing. A box's background colour (the colour most of its border has) is classed red,
// black or green; its ink (pixels far from that colour) is cropped to its bounding box and compared
// with every stored glyph by normalized cross-correlation over the whole ink box, with shifts of up
// to ±2 pixels and sizes within 10 %. A number is read only when the best score reaches the
// threshold, beats the best score of any other number by the margin, and the background agrees with
// the number's colour on the wheel; otherwise the reading is declined and says why.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rgb_image.h"

namespace korvex::reading {

enum class BoxColour { Red, Black, Green, Other };

// The colour of number n's pocket: 0 green, the red numbers red, the rest black.
BoxColour colourOfNumber(int n);
std::string_view colourName(BoxColour c);  // "red", "black", "green", "other"

// The background class of a box from the colour most of its border has.
BoxColour backgroundOf(const platform::RgbImage& box);

// A box of one colour (nothing drawn on it): never a result.
bool isBlank(const platform::RgbImage& box);

// What a box's picture is compared by: its background class and its ink, cropped to the ink's
// bounding box, as coverage 0..1 row by row.
struct Ink {
  BoxColour background = BoxColour::Other;
  int width = 0;
  int height = 0;
  std::vector<float> coverage;
  bool operator==(const Ink&) const = default;
};
// nullopt when the box has no ink (blank) or no clear background. The background is the colour
// most of the border has, or, in a box filled with a vertical gradient, each row's colour at its
// sides; what touches the box's edge (the page round a rounded box, a strip's divider) is not ink.
std::optional<Ink> inkOf(const platform::RgbImage& box);

// Whether ink could be one or two digits: at most kMaxNumberAspect times as wide as it is high, and
// crossed by no more strokes than two digits have (four down a column beside an 8's waist, six
// along a row through 88's). A caption ("no more bets", on one line or two) is neither.
bool couldBeNumber(const Ink& ink);

// The acceptance rule; the defaults come from the measured accuracy of the generated cases
// (tests/reading/glyph_reader_test.cpp).
struct ReadRule {
  double threshold;  // lowest best score accepted
  double margin;     // least lead of the best score over the best of any other number
};
extern const ReadRule kReadRule;

struct Reading {
  std::optional<int> number;  // set only when sure
  double best = 0;            // best score, of `bestNumber`
  int bestNumber = -1;        // -1: no glyph at all
  double runnerUp = 0;        // best score of any other number
  std::string why;            // when declined, a phrase for diagnostics ("no glyph learned for ...")
  bool notAResult = false;    // the picture matches one the player said shows no result
};

// The learned glyphs of one casino profile and box size. Several glyphs per number are kept (the
// newest few), so a client that draws a number two ways is read both ways.
class GlyphBook {
 public:
  static constexpr std::size_t kGlyphsPerNumber = 4;
  // Pictures the player said are no result (a caption, a logo between spins), the newest few.
  static constexpr int kNotAResult = -1;
  static constexpr std::size_t kNotAResultGlyphs = 8;

  // Learns the box's picture as number n's glyph; false (nothing learned) when the box is blank,
  // has no clear background, its background is not n's pocket colour (it could never be read as n),
  // or n is not 0..36. The same picture learned again replaces its glyph rather than adding one.
  // A picture whose ink could not be one or two digits is not learned either.
  bool learn(int n, const platform::RgbImage& box);
  // Keeps the box's picture as one that shows no result: a picture matching it is never read or
  // asked about again. False when the box has no ink to keep.
  bool learnNotAResult(const platform::RgbImage& box);
  Reading read(const platform::RgbImage& box, const ReadRule& rule = kReadRule) const;

  bool knows(int n) const;  // n, or kNotAResult
  std::size_t glyphCount() const;  // the numbers' glyphs and the pictures of no result
  bool empty() const { return glyphCount() == 0; }

  // A byte form for the glyph store; parse() refuses anything it did not write, with the reason.
  std::string serialize() const;
  static std::optional<GlyphBook> parse(std::string_view bytes, std::string& why);

  struct Glyph {
    int number;  // 0..36, or kNotAResult
    Ink ink;
    bool operator==(const Glyph&) const = default;
  };
  const std::vector<Glyph>& glyphs() const { return glyphs_; }

 private:
  bool keep(int n, Ink ink, std::size_t most);  // adds a glyph, keeping the newest `most` of n's
  bool knowsAnyNumber() const;
  std::vector<Glyph> glyphs_;
};

}  // namespace korvex::reading
