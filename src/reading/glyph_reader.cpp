#include "reading/glyph_reader.h"

#include "common/fnv1a.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>

namespace korvex::reading {

// Chosen from the accuracy test (tests/reading/glyph_reader_test.cpp, 8325 readings of learned
// numbers in 45 looks, 14 985 pictures that must be declined). Right numbers scored 0.9869 at the
// least (0.9929 at the 0.1 % quantile); a wrong number 0.9447 at the most; a number in a font of
// another design 0.9676 at the most. The right number led the best wrong one by 0.0551 at the
// least. The threshold sits midway between 0.9676 and 0.9869; the margin leaves the right numbers'
// least lead room of 0.025.
const ReadRule kReadRule{0.978, 0.03};

namespace {

using platform::RgbImage;
using Rgb = std::array<double, 3>;

constexpr int kMaxNumber = 36;
constexpr std::array<int, 18> kRedNumbers = {1,  3,  5,  7,  9,  12, 14, 16, 18,
                                             19, 21, 23, 25, 27, 30, 32, 34, 36};

// Colour distances are Euclidean in RGB (0..441). Mild noise and compression stay below
// kNoiseFloor; a pixel is ink when it is farther than kInkDistance from the background.
constexpr double kNoiseFloor = 24;
constexpr double kInkDistance = 48;
// The border pixels near the most common border colour must be more than this share of the border
// for the box to have a clear background.
constexpr double kClearBackgroundShare = 0.5;
constexpr double kBackgroundSpread = 40;
// Fewer ink pixels than this are specks, not a drawing: the box counts as blank.
constexpr int kMinInkPixels = 4;
// How far a glyph is slid over the ink, in pixels either way, and how much their sizes may differ.
constexpr int kShift = 2;
constexpr double kSizeTolerance = 0.10;
// Heights this close are one size, their difference where the antialiased top and bottom rows fell
// (a pixel, two in large digits): such a picture is compared as it is, not stretched.
constexpr double kSameSizeTolerance = 0.07;
// A newly learned picture this close to a kept glyph of its number replaces that glyph.
constexpr double kSamePicture = 0.985;
// The shape of one or two digits. Digits are at most about 0.8 of their height wide in the faces
// clients use, two with their gap at most 1.8; a glow adds the same margin all round. A stroke
// starts at coverage kStrokeCoverage and goes on until the coverage falls below kStrokeEnd; a column or row "has too many" when it crosses more
// than two digits can, and a picture with more than kTooManyShare of its columns or rows so is text.
constexpr double kMaxNumberAspect = 2.2;
constexpr float kStrokeCoverage = 0.5f;
constexpr float kStrokeEnd = 0.15f;  // a stroke goes on through thinner antialiased pixels
constexpr int kMaxStrokesDown = 4;    // an 8's arcs beside its waist
constexpr int kMaxStrokesAcross = 6;  // 88 through its waists
constexpr double kTooManyShare = 0.15;

double distance(const Rgb& a, const Rgb& b) {
  const double dr = a[0] - b[0];
  const double dg = a[1] - b[1];
  const double db = a[2] - b[2];
  return std::sqrt(dr * dr + dg * dg + db * db);
}

Rgb pixel(const RgbImage& box, int x, int y) {
  const std::size_t i = box.offset(x, y);
  return {static_cast<double>(box.rgb[i]), static_cast<double>(box.rgb[i + 1]),
          static_cast<double>(box.rgb[i + 2])};
}

// The result box the player marks is 8×8 to 400×200 pixels; anything else is not read (and its
// size bounds the time a reading takes).
constexpr int kMinBoxSide = 8;
constexpr int kMaxBoxWidth = 400;
constexpr int kMaxBoxHeight = 200;

bool usable(const RgbImage& box) {
  return box.width >= kMinBoxSide && box.height >= kMinBoxSide && box.width <= kMaxBoxWidth &&
         box.height <= kMaxBoxHeight &&
         box.rgb.size() == static_cast<std::size_t>(box.width) * static_cast<std::size_t>(box.height) * 3;
}

template <typename F>
void forEachBorderPixel(const RgbImage& box, F&& f) {
  for (int x = 0; x < box.width; ++x) {
    f(x, 0);
    if (box.height > 1) f(x, box.height - 1);
  }
  for (int y = 1; y + 1 < box.height; ++y) {
    f(0, y);
    if (box.width > 1) f(box.width - 1, y);
  }
}

// The colour of a set of pixels that most of them share: the fullest bucket of their colours
// quantized to 16 levels a channel, refined to the mean of the pixels near it (so noise that splits
// the colour over two buckets does not move it); `near` the number of pixels near that colour.
template <typename ForEach>
Rgb dominantColour(const RgbImage& box, ForEach&& forEach, int& near) {
  std::unordered_map<int, int> buckets;
  forEach([&](int x, int y) {
    const std::size_t i = box.offset(x, y);
    ++buckets[(box.rgb[i] >> 4) << 8 | (box.rgb[i + 1] >> 4) << 4 | (box.rgb[i + 2] >> 4)];
  });
  int mode = 0;
  int modeCount = -1;
  for (const auto& [key, count] : buckets) {
    if (count > modeCount || (count == modeCount && key < mode)) {
      mode = key;
      modeCount = count;
    }
  }
  const Rgb centre{((mode >> 8) & 15) * 16 + 7.5, ((mode >> 4) & 15) * 16 + 7.5, (mode & 15) * 16 + 7.5};
  auto meanNear = [&](const Rgb& c, int& count) {
    Rgb sum{0, 0, 0};
    count = 0;
    forEach([&](int x, int y) {
      const Rgb p = pixel(box, x, y);
      if (distance(p, c) > kBackgroundSpread) return;
      for (int k = 0; k < 3; ++k) sum[k] += p[k];
      ++count;
    });
    if (count == 0) return c;
    return Rgb{sum[0] / count, sum[1] / count, sum[2] / count};
  };
  Rgb colour = meanNear(centre, near);
  return meanNear(colour, near);
}

// The colour most of the border has; nullopt when that colour is not most of the border.
std::optional<Rgb> backgroundColour(const RgbImage& box) {
  if (!usable(box)) return std::nullopt;
  int total = 0;
  forEachBorderPixel(box, [&](int, int) { ++total; });
  int near = 0;
  const Rgb bg = dominantColour(box, [&](auto&& f) { forEachBorderPixel(box, f); }, near);
  if (near <= kClearBackgroundShare * total) return std::nullopt;
  return bg;
}

// A box's background, row by row: one colour for a flat box, the colour of each row's side bands
// for a box filled with a vertical gradient. `colour` is the one its class is taken from.
struct Background {
  std::vector<Rgb> rows;
  Rgb colour{};
};

// Side bands this share of the box's width wide (at least kMinBand pixels) on either side of each
// row give that row's colour in a gradient; the digits stand between them.
constexpr int kBandShare = 8;
constexpr int kMinBand = 3;
// A gradient's row colours change by at most this much from one row to the next (a 60-pixel box
// going from white to black changes by 7 a row), and the middle half of the rows' band pixels
// lie this close to their row's colour, or the box shows no gradient.
constexpr double kGradientStep = 24;
constexpr double kGradientShare = 0.7;

std::optional<Background> gradientBackground(const RgbImage& box) {
  const int band = std::max(kMinBand, box.width / kBandShare);
  if (2 * band >= box.width) return std::nullopt;
  Background bg;
  bg.rows.resize(static_cast<std::size_t>(box.height));
  int middleNear = 0;
  int middleTotal = 0;
  for (int y = 0; y < box.height; ++y) {
    auto bands = [&](auto&& f) {
      for (int x = 0; x < band; ++x) {
        f(x, y);
        f(box.width - 1 - x, y);
      }
    };
    int near = 0;
    bg.rows[static_cast<std::size_t>(y)] = dominantColour(box, bands, near);
    if (y >= box.height / 4 && y < box.height - box.height / 4) {
      middleNear += near;
      middleTotal += 2 * band;
    }
  }
  if (middleTotal == 0 || middleNear < kGradientShare * middleTotal) return std::nullopt;
  for (int y = box.height / 4 + 1; y < box.height - box.height / 4; ++y) {
    if (distance(bg.rows[static_cast<std::size_t>(y)], bg.rows[static_cast<std::size_t>(y - 1)]) > kGradientStep) {
      return std::nullopt;
    }
  }
  bg.colour = bg.rows[static_cast<std::size_t>(box.height / 2)];
  return bg;
}

// The box's background: a vertical gradient's rows when its sides change from top to bottom (a
// gradient can leave most of the border near one of its ends, so it is looked for first), otherwise
// its border's one colour; nullopt when it has neither (an animation, a picture).
std::optional<Background> backgroundOfBox(const RgbImage& box) {
  if (!usable(box)) return std::nullopt;
  if (auto gradient = gradientBackground(box)) {
    const bool changes = std::any_of(gradient->rows.begin(), gradient->rows.end(),
                                     [&](const Rgb& row) { return distance(row, gradient->colour) > kNoiseFloor; });
    if (changes) return gradient;
  }
  if (const auto flat = backgroundColour(box)) {
    return Background{std::vector<Rgb>(static_cast<std::size_t>(box.height), *flat), *flat};
  }
  return std::nullopt;
}

// Red, black or green by hue and brightness; greys, whites and other hues are Other.
BoxColour classify(const Rgb& c) {
  const double r = c[0], g = c[1], b = c[2];
  const double hi = std::max({r, g, b});
  const double lo = std::min({r, g, b});
  const double chroma = hi - lo;
  if (chroma >= 40) {
    if (r == hi && g < 0.6 * r && b < 0.6 * r) return BoxColour::Red;
    if (g == hi && r < 0.75 * g && b < 0.9 * g) return BoxColour::Green;
  }
  if (hi < 80 && chroma < 40) return BoxColour::Black;
  return BoxColour::Other;
}

// The ink's coverage of the whole box (before cropping) and its bounding box.
struct InkField {
  std::vector<float> coverage;
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive bounds; x1 < x0 when there is no ink
  int inkPixels = 0;
};

InkField inkField(const RgbImage& box, const Background& bg) {
  InkField f;
  const int w = box.width;
  const int h = box.height;
  const auto at = [w](int x, int y) {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
  };
  std::vector<double> d(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) d[at(x, y)] = distance(pixel(box, x, y), bg.rows[static_cast<std::size_t>(y)]);
  }
  // What touches the box's edge is not the result's ink: the page around a box with rounded
  // corners, the divider of a history strip's cell, a neighbour cell reaching in. The digits stand
  // inside the box the player marked. Such pixels, and those joined to them, are background.
  std::vector<std::uint8_t> outside(d.size(), 0);
  std::vector<std::pair<int, int>> stack;
  auto reach = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const std::size_t i = at(x, y);
    if (outside[i] || d[i] <= kInkDistance) return;
    outside[i] = 1;
    stack.emplace_back(x, y);
  };
  forEachBorderPixel(box, reach);
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    reach(x + 1, y);
    reach(x - 1, y);
    reach(x, y + 1);
    reach(x, y - 1);
  }
  std::vector<double> strong;
  for (std::size_t i = 0; i < d.size(); ++i) {
    if (outside[i]) {
      d[i] = 0;
    } else if (d[i] > kInkDistance) {
      strong.push_back(d[i]);
    }
  }
  f.inkPixels = static_cast<int>(strong.size());
  if (f.inkPixels < kMinInkPixels) return f;
  // Full coverage is the ink's own contrast: the distance most of the ink pixels reach (a high
  // percentile, so a few outlying pixels do not set it), whatever colour the ink is.
  const auto high = strong.begin() + static_cast<std::ptrdiff_t>(strong.size() * 8 / 10);
  std::nth_element(strong.begin(), high, strong.end());
  const double full = std::max(*high, kInkDistance + 1);
  const double edge = std::max(kInkDistance, 0.25 * full);
  f.coverage.resize(d.size());
  f.x0 = w;
  f.y0 = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i = at(x, y);
      f.coverage[i] = static_cast<float>(std::clamp((d[i] - kNoiseFloor) / (full - kNoiseFloor), 0.0, 1.0));
      if (d[i] > edge) {
        f.x0 = std::min(f.x0, x);
        f.y0 = std::min(f.y0, y);
        f.x1 = std::max(f.x1, x);
        f.y1 = std::max(f.y1, y);
      }
    }
  }
  return f;
}

// Area resampling of a w×h coverage picture to tw×th (each target pixel the mean of the source area
// it covers), separably: rows first, then columns.
std::vector<float> resample(const std::vector<float>& src, int w, int h, int tw, int th) {
  if (tw == w && th == h) return src;
  auto weights = [](int from, int to) {
    // For each target index: (source index, weight) pairs summing to 1.
    std::vector<std::vector<std::pair<int, float>>> out(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int t = 0; t < to; ++t) {
      const double a = t * step;
      const double b = (t + 1) * step;
      for (int s = static_cast<int>(a); s < from && s < b; ++s) {
        const double overlap = std::min(b, s + 1.0) - std::max(a, static_cast<double>(s));
        if (overlap > 1e-9)
          out[static_cast<std::size_t>(t)].emplace_back(s, static_cast<float>(overlap / step));
      }
    }
    return out;
  };
  const auto wx = weights(w, tw);
  const auto wy = weights(h, th);
  std::vector<float> rows(static_cast<std::size_t>(tw) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y) {
    const float* in = src.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    float* out = rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(tw);
    for (int t = 0; t < tw; ++t) {
      float v = 0;
      for (const auto& [s, k] : wx[static_cast<std::size_t>(t)]) v += k * in[s];
      out[t] = v;
    }
  }
  std::vector<float> dst(static_cast<std::size_t>(tw) * static_cast<std::size_t>(th), 0.0f);
  for (int t = 0; t < th; ++t) {
    float* out = dst.data() + static_cast<std::size_t>(t) * static_cast<std::size_t>(tw);
    for (const auto& [s, k] : wy[static_cast<std::size_t>(t)]) {
      const float* in = rows.data() + static_cast<std::size_t>(s) * static_cast<std::size_t>(tw);
      for (int x = 0; x < tw; ++x) out[x] += k * in[x];
    }
  }
  return dst;
}

bool sizesMatch(int a, int b) {
  return std::abs(a - b) <= std::max(1.0, kSizeTolerance * std::max(a, b));
}

// Σ a[i]·b[i], in eight running sums the compiler can keep in one vector register.
float dot(const float* a, const float* b, int n) {
  constexpr int kLanes = 8;
  std::array<float, kLanes> sums{};
  int i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) sums[static_cast<std::size_t>(k)] += a[i + k] * b[i + k];
  }
  float total = 0;
  for (; i < n; ++i) total += a[i] * b[i];
  for (const float v : sums) total += v;
  return total;
}

// A picture placed on the comparison canvas: its coverage, size and top left corner.
struct Placed {
  const std::vector<float>& coverage;
  int width, height, x, y;
};

// The normalized cross-correlation of two pictures over a cw×ch canvas (blank around them), the
// second slid by up to kShift pixels each way; the best over the shifts. The canvas leaves room for
// the shifts, so the sums of each picture alone do not depend on the shift, and the products need
// only be taken where the two overlap.
double bestCorrelation(const Placed& a, const Placed& b, int cw, int ch) {
  const double n = static_cast<double>(cw) * ch;
  auto sums = [](const std::vector<float>& v, double& sum, double& squares) {
    sum = squares = 0;
    for (const float c : v) {
      sum += c;
      squares += static_cast<double>(c) * c;
    }
  };
  double sa, saa, sb, sbb;
  sums(a.coverage, sa, saa);
  sums(b.coverage, sb, sbb);
  const double va = saa - sa * sa / n;
  const double vb = sbb - sb * sb / n;
  if (va <= 1e-9 || vb <= 1e-9) return 0;
  const double norm = std::sqrt(va * vb);
  double best = -1;
  for (int dy = -kShift; dy <= kShift; ++dy) {
    for (int dx = -kShift; dx <= kShift; ++dx) {
      const int bx = b.x + dx, by = b.y + dy;
      const int xFrom = std::max(a.x, bx), xTo = std::min(a.x + a.width, bx + b.width);
      const int yFrom = std::max(a.y, by), yTo = std::min(a.y + a.height, by + b.height);
      float sab = 0;
      for (int y = yFrom; y < yTo && xFrom < xTo; ++y) {
        const float* pa = a.coverage.data() + static_cast<std::ptrdiff_t>(y - a.y) * a.width + (xFrom - a.x);
        const float* pb = b.coverage.data() + static_cast<std::ptrdiff_t>(y - by) * b.width + (xFrom - bx);
        sab += dot(pa, pb, xTo - xFrom);
      }
      best = std::max(best, (sab - sa * sb / n) / norm);
    }
  }
  return best;
}

// The ink brought to a glyph's scale: unchanged when the heights are one size (see
// kSameSizeTolerance), otherwise resampled by the ratio of the heights in both directions, so a
// glyph of other proportions (another font) still differs.
struct Scaled {
  std::vector<float> coverage;
  int width = 0, height = 0;
};

const Scaled& scaledFor(const Ink& ink, int glyphHeight, std::map<int, Scaled>& cache) {
  const bool sameSize = std::abs(glyphHeight - ink.height) <= std::max(1.0, kSameSizeTolerance * glyphHeight);
  const int height = sameSize ? ink.height : glyphHeight;
  auto [it, fresh] = cache.try_emplace(height);
  if (fresh) {
    Scaled& s = it->second;
    s.height = height;
    s.width = height == ink.height ? ink.width
                                   : std::max(1, static_cast<int>(std::lround(static_cast<double>(ink.width) *
                                                                              height / ink.height)));
    s.coverage = resample(ink.coverage, ink.width, ink.height, s.width, s.height);
  }
  return it->second;
}

// The score of an ink picture against one glyph; nullopt when their sizes are too far apart to be
// the same picture. Both are centred on one canvas, with room for the shifts.
std::optional<double> score(const Ink& glyph, const Ink& ink, std::map<int, Scaled>& cache) {
  if (!sizesMatch(glyph.height, ink.height)) return std::nullopt;
  const Scaled& s = scaledFor(ink, glyph.height, cache);
  if (!sizesMatch(glyph.width, s.width)) return std::nullopt;
  const int cw = std::max(glyph.width, s.width) + 2 * kShift;
  const int ch = std::max(glyph.height, s.height) + 2 * kShift;
  const Placed a{glyph.coverage, glyph.width, glyph.height, (cw - glyph.width) / 2, (ch - glyph.height) / 2};
  const Placed b{s.coverage, s.width, s.height, (cw - s.width) / 2, (ch - s.height) / 2};
  return bestCorrelation(a, b, cw, ch);
}

std::string fixed2(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Coverage kept in a glyph is quantized to 1/255 steps, the precision of the glyph files, so a book
// read back from its file is the book that was written.
Ink quantized(Ink ink) {
  for (float& c : ink.coverage) c = static_cast<float>(std::lround(c * 255.0f)) / 255.0f;
  return ink;
}

// --- The byte form ---------------------------------------------------------------------------
// "KVXGLYPH", version (u16), glyph count (u16); each glyph: number (u8; 255 for a picture of no
// result), background (u8), width (u16), height (u16), width × height coverage bytes (0..255 for
// 0..1), row by row; then the FNV-1a hash (u32) of every byte before it. Integers little-endian.
// Version 1 files (before pictures of no result were kept) are read too.
constexpr std::string_view kMagic = "KVXGLYPH";
constexpr std::uint16_t kVersion = 2;
constexpr unsigned kNotAResultByte = 255;
constexpr int kMaxGlyphWidth = 400;
constexpr int kMaxGlyphHeight = 200;

void put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t left() const { return bytes_.size() - pos_; }
  bool u8(unsigned& v) {
    if (left() < 1) return false;
    v = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool u16(unsigned& v) {
    unsigned lo = 0, hi = 0;
    if (left() < 2) return false;
    u8(lo);
    u8(hi);
    v = lo | hi << 8;
    return true;
  }
  bool u32(std::uint32_t& v) {
    unsigned lo = 0, hi = 0;
    if (left() < 4) return false;
    u16(lo);
    u16(hi);
    v = static_cast<std::uint32_t>(lo) | static_cast<std::uint32_t>(hi) << 16;
    return true;
  }
  std::string_view take(std::size_t n) {
    const std::string_view s = bytes_.substr(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

BoxColour colourOfNumber(int n) {
  if (n == 0) return BoxColour::Green;
  return std::find(kRedNumbers.begin(), kRedNumbers.end(), n) != kRedNumbers.end() ? BoxColour::Red
                                                                                   : BoxColour::Black;
}

std::string_view colourName(BoxColour c) {
  switch (c) {
    case BoxColour::Red:
      return "red";
    case BoxColour::Black:
      return "black";
    case BoxColour::Green:
      return "green";
    case BoxColour::Other:
      break;
  }
  return "other";
}

BoxColour backgroundOf(const RgbImage& box) {
  const auto bg = backgroundOfBox(box);
  return bg ? classify(bg->colour) : BoxColour::Other;
}

bool isBlank(const RgbImage& box) {
  const auto bg = backgroundOfBox(box);
  return bg && inkField(box, *bg).inkPixels < kMinInkPixels;
}

std::optional<Ink> inkOf(const RgbImage& box) {
  const auto bg = backgroundOfBox(box);
  if (!bg) return std::nullopt;
  const InkField f = inkField(box, *bg);
  if (f.inkPixels < kMinInkPixels || f.x1 < f.x0) return std::nullopt;
  Ink ink;
  ink.background = classify(bg->colour);
  ink.width = f.x1 - f.x0 + 1;
  ink.height = f.y1 - f.y0 + 1;
  ink.coverage.reserve(static_cast<std::size_t>(ink.width) * static_cast<std::size_t>(ink.height));
  for (int y = f.y0; y <= f.y1; ++y) {
    const auto row = f.coverage.begin() + static_cast<std::ptrdiff_t>(y) * box.width;
    ink.coverage.insert(ink.coverage.end(), row + f.x0, row + f.x1 + 1);
  }
  return ink;
}

bool couldBeNumber(const Ink& ink) {
  if (ink.width > kMaxNumberAspect * ink.height) return false;
  // Strokes crossed along `count` lines of `length` pixels; the share of lines with more than `most`.
  auto tooMany = [&](int lines, int length, int most, auto&& at) {
    int over = 0;
    for (int line = 0; line < lines; ++line) {
      int strokes = 0;
      bool inStroke = false;
      for (int k = 0; k < length; ++k) {
        const float c = at(line, k);
        if (!inStroke && c >= kStrokeCoverage) ++strokes;
        inStroke = inStroke ? c >= kStrokeEnd : c >= kStrokeCoverage;
      }
      if (strokes > most) ++over;
    }
    return over > kTooManyShare * lines;
  };
  const auto cover = [&](int x, int y) {
    return ink.coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(ink.width) + static_cast<std::size_t>(x)];
  };
  if (tooMany(ink.width, ink.height, kMaxStrokesDown, [&](int x, int y) { return cover(x, y); })) return false;
  return !tooMany(ink.height, ink.width, kMaxStrokesAcross, [&](int y, int x) { return cover(x, y); });
}

bool GlyphBook::learn(int n, const RgbImage& box) {
  if (n < 0 || n > kMaxNumber) return false;
  auto ink = inkOf(box);
  // A picture on another colour than n's pocket is not n's result (the wrong number was named),
  // and could never be read as n.
  if (!ink || ink->background != colourOfNumber(n) || !couldBeNumber(*ink)) return false;
  return keep(n, std::move(*ink), kGlyphsPerNumber);
}

bool GlyphBook::learnNotAResult(const RgbImage& box) {
  auto ink = inkOf(box);
  if (!ink) return false;
  return keep(kNotAResult, std::move(*ink), kNotAResultGlyphs);
}

bool GlyphBook::keep(int n, Ink ink, std::size_t most) {
  if (ink.width > kMaxGlyphWidth || ink.height > kMaxGlyphHeight) return false;
  Glyph glyph{n, quantized(std::move(ink))};
  // The same picture again refreshes its glyph rather than taking another place.
  std::map<int, Scaled> resampled;
  for (auto it = glyphs_.begin(); it != glyphs_.end(); ++it) {
    if (it->number != n) continue;
    const auto s = score(it->ink, glyph.ink, resampled);
    if (s && *s >= kSamePicture && it->ink.width == glyph.ink.width && it->ink.height == glyph.ink.height) {
      glyphs_.erase(it);
      break;
    }
  }
  const auto kept =
      std::count_if(glyphs_.begin(), glyphs_.end(), [n](const Glyph& g) { return g.number == n; });
  if (static_cast<std::size_t>(kept) >= most) {
    glyphs_.erase(
        std::find_if(glyphs_.begin(), glyphs_.end(), [n](const Glyph& g) { return g.number == n; }));
  }
  glyphs_.push_back(std::move(glyph));
  return true;
}

Reading GlyphBook::read(const RgbImage& box, const ReadRule& rule) const {
  Reading r;
  if (glyphs_.empty()) {
    r.why = "no glyph learned yet";
    return r;
  }
  if (!usable(box)) {
    r.why = "the box is not a picture of 8x8 to 400x200 pixels";
    return r;
  }
  if (!backgroundOfBox(box)) {
    r.why = "no clear background colour";
    return r;
  }
  const auto ink = inkOf(box);
  if (!ink) {
    r.why = "the box is blank";
    return r;
  }
  std::array<double, kMaxNumber + 1> best;
  best.fill(-2);
  std::map<int, Scaled> resampled;
  double bestNotAResult = -2;
  for (const Glyph& g : glyphs_) {
    if (const auto s = score(g.ink, *ink, resampled)) {
      double& kept = g.number == kNotAResult ? bestNotAResult : best[static_cast<std::size_t>(g.number)];
      kept = std::max(kept, *s);
    }
  }
  // A picture the player said is no result is never read as a number, however close one comes.
  if (bestNotAResult >= rule.threshold) {
    r.notAResult = true;
    r.why = "the player said this picture is no result";
    return r;
  }
  for (int n = 0; n <= kMaxNumber; ++n) {
    const double s = best[static_cast<std::size_t>(n)];
    if (s < -1) continue;
    if (r.bestNumber < 0 || s > r.best) {
      if (r.bestNumber >= 0) r.runnerUp = std::max(r.runnerUp, r.best);
      r.best = s;
      r.bestNumber = n;
    } else {
      r.runnerUp = std::max(r.runnerUp, s);
    }
  }
  if (r.bestNumber < 0) {
    r.why = knowsAnyNumber() ? "no glyph learned of this picture's size" : "no glyph learned yet";
  } else if (r.best < rule.threshold) {
    r.why = "no glyph learned for this picture (best " + std::to_string(r.bestNumber) + " at " +
            fixed2(r.best) + ", below " + fixed2(rule.threshold) + ")";
  } else if (r.best - r.runnerUp < rule.margin) {
    r.why = "too close to another number (" + std::to_string(r.bestNumber) + " at " + fixed2(r.best) +
            ", next " + fixed2(r.runnerUp) + ")";
  } else if (ink->background != colourOfNumber(r.bestNumber)) {
    r.why = "looks like " + std::to_string(r.bestNumber) + " but the background is " +
            std::string(colourName(ink->background)) + ", not " +
            std::string(colourName(colourOfNumber(r.bestNumber)));
  } else {
    r.number = r.bestNumber;
  }
  return r;
}

bool GlyphBook::knows(int n) const {
  return std::any_of(glyphs_.begin(), glyphs_.end(), [n](const Glyph& g) { return g.number == n; });
}

bool GlyphBook::knowsAnyNumber() const {
  return std::any_of(glyphs_.begin(), glyphs_.end(), [](const Glyph& g) { return g.number != kNotAResult; });
}

std::size_t GlyphBook::glyphCount() const {
  return glyphs_.size();
}

std::string GlyphBook::serialize() const {
  std::string out(kMagic);
  put16(out, kVersion);
  put16(out, static_cast<unsigned>(glyphs_.size()));
  for (const Glyph& g : glyphs_) {
    out.push_back(static_cast<char>(g.number == kNotAResult ? kNotAResultByte : static_cast<unsigned>(g.number)));
    out.push_back(static_cast<char>(g.ink.background));
    put16(out, static_cast<unsigned>(g.ink.width));
    put16(out, static_cast<unsigned>(g.ink.height));
    for (const float c : g.ink.coverage) {
      out.push_back(
          static_cast<char>(static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f))));
    }
  }
  put32(out, fnv1a(out));
  return out;
}

std::optional<GlyphBook> GlyphBook::parse(std::string_view bytes, std::string& why) {
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) {
    why = "not a glyph file";
    return std::nullopt;
  }
  ByteReader in(bytes.substr(kMagic.size()));
  unsigned version = 0, count = 0;
  if (!in.u16(version) || !in.u16(count)) {
    why = "cut short in its header";
    return std::nullopt;
  }
  if (version != 1 && version != kVersion) {
    why = "glyph file version " + std::to_string(version) + ", not " + std::to_string(kVersion);
    return std::nullopt;
  }
  if (count > (kMaxNumber + 1) * kGlyphsPerNumber + kNotAResultGlyphs) {
    why = "holds " + std::to_string(count) + " glyphs, more than a book keeps";
    return std::nullopt;
  }
  GlyphBook book;
  std::array<std::size_t, kMaxNumber + 1> perNumber{};
  std::size_t notAResult = 0;
  for (unsigned i = 0; i < count; ++i) {
    const std::string where = "glyph " + std::to_string(i + 1) + ": ";
    unsigned number = 0, background = 0, width = 0, height = 0;
    if (!in.u8(number) || !in.u8(background) || !in.u16(width) || !in.u16(height)) {
      why = where + "cut short";
      return std::nullopt;
    }
    const bool noResult = number == kNotAResultByte && version >= 2;
    if (number > kMaxNumber && !noResult) {
      why = where + "number " + std::to_string(number) + " is not 0..36";
      return std::nullopt;
    }
    if (background > static_cast<unsigned>(BoxColour::Other) ||
        (!noResult && static_cast<BoxColour>(background) != colourOfNumber(static_cast<int>(number)))) {
      why = where + "its background is not the colour of " + std::to_string(number);
      return std::nullopt;
    }
    if (width < 1 || height < 1 || width > kMaxGlyphWidth || height > kMaxGlyphHeight) {
      why = where + "size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
      return std::nullopt;
    }
    if (noResult ? ++notAResult > kNotAResultGlyphs : ++perNumber[number] > kGlyphsPerNumber) {
      why = where + "more glyphs of " + (noResult ? std::string("no result") : std::to_string(number)) +
            " than a book keeps";
      return std::nullopt;
    }
    const std::size_t area = static_cast<std::size_t>(width) * height;
    if (in.left() < area) {
      why = where + "cut short";
      return std::nullopt;
    }
    Glyph g{noResult ? kNotAResult : static_cast<int>(number),
            Ink{static_cast<BoxColour>(background), static_cast<int>(width), static_cast<int>(height), {}}};
    g.ink.coverage.reserve(area);
    for (const char c : in.take(area))
      g.ink.coverage.push_back(static_cast<float>(static_cast<std::uint8_t>(c)) / 255.0f);
    book.glyphs_.push_back(std::move(g));
  }
  const std::size_t hashed = bytes.size() - in.left();
  std::uint32_t hash = 0;
  if (!in.u32(hash)) {
    why = "cut short before its check sum";
    return std::nullopt;
  }
  if (in.left() != 0) {
    why = "has bytes after its end";
    return std::nullopt;
  }
  if (hash != fnv1a(bytes.substr(0, hashed))) {
    why = "its check sum does not match (the file is damaged)";
    return std::nullopt;
  }
  return book;
}

}  // namespace korvex::reading
