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

// The colour most of the border has: the fullest bucket of the border's colours quantized to 16
// levels a channel, refined to the mean of the border pixels near it (so noise that splits the
// colour over two buckets does not move it). nullopt when that colour is not most of the border.
std::optional<Rgb> backgroundColour(const RgbImage& box) {
  if (!usable(box)) return std::nullopt;
  std::unordered_map<int, int> buckets;
  int total = 0;
  forEachBorderPixel(box, [&](int x, int y) {
    const std::size_t i = box.offset(x, y);
    ++buckets[(box.rgb[i] >> 4) << 8 | (box.rgb[i + 1] >> 4) << 4 | (box.rgb[i + 2] >> 4)];
    ++total;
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
    forEachBorderPixel(box, [&](int x, int y) {
      const Rgb p = pixel(box, x, y);
      if (distance(p, c) > kBackgroundSpread) return;
      for (int k = 0; k < 3; ++k) sum[k] += p[k];
      ++count;
    });
    if (count == 0) return c;
    return Rgb{sum[0] / count, sum[1] / count, sum[2] / count};
  };
  int near = 0;
  Rgb bg = meanNear(centre, near);
  bg = meanNear(bg, near);
  if (near <= kClearBackgroundShare * total) return std::nullopt;
  return bg;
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

InkField inkField(const RgbImage& box, const Rgb& bg) {
  InkField f;
  const int w = box.width;
  const int h = box.height;
  std::vector<double> d(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  std::vector<double> strong;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double v = distance(pixel(box, x, y), bg);
      d[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = v;
      if (v > kInkDistance) strong.push_back(v);
    }
  }
  f.inkPixels = static_cast<int>(strong.size());
  if (f.inkPixels < kMinInkPixels) return f;
  // Full coverage is the ink's own contrast: the distance most of the ink pixels reach (a high
  // percentile, so a few outlying pixels do not set it), whatever colour the ink is.
  const auto at = strong.begin() + static_cast<std::ptrdiff_t>(strong.size() * 8 / 10);
  std::nth_element(strong.begin(), at, strong.end());
  const double full = std::max(*at, kInkDistance + 1);
  const double edge = std::max(kInkDistance, 0.25 * full);
  f.coverage.resize(d.size());
  f.x0 = w;
  f.y0 = h;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::size_t i =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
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
// "KVXGLYPH", version (u16), glyph count (u16); each glyph: number (u8), background (u8), width
// (u16), height (u16), width × height coverage bytes (0..255 for 0..1), row by row; then the FNV-1a
// hash (u32) of every byte before it. Integers little-endian.
constexpr std::string_view kMagic = "KVXGLYPH";
constexpr std::uint16_t kVersion = 1;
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
  const auto bg = backgroundColour(box);
  return bg ? classify(*bg) : BoxColour::Other;
}

bool isBlank(const RgbImage& box) {
  const auto bg = backgroundColour(box);
  return bg && inkField(box, *bg).inkPixels < kMinInkPixels;
}

std::optional<Ink> inkOf(const RgbImage& box) {
  const auto bg = backgroundColour(box);
  if (!bg) return std::nullopt;
  const InkField f = inkField(box, *bg);
  if (f.inkPixels < kMinInkPixels || f.x1 < f.x0) return std::nullopt;
  Ink ink;
  ink.background = classify(*bg);
  ink.width = f.x1 - f.x0 + 1;
  ink.height = f.y1 - f.y0 + 1;
  ink.coverage.reserve(static_cast<std::size_t>(ink.width) * static_cast<std::size_t>(ink.height));
  for (int y = f.y0; y <= f.y1; ++y) {
    const auto row = f.coverage.begin() + static_cast<std::ptrdiff_t>(y) * box.width;
    ink.coverage.insert(ink.coverage.end(), row + f.x0, row + f.x1 + 1);
  }
  return ink;
}

bool GlyphBook::learn(int n, const RgbImage& box) {
  if (n < 0 || n > kMaxNumber) return false;
  auto ink = inkOf(box);
  // A picture on another colour than n's pocket is not n's result (the wrong number was named),
  // and could never be read as n.
  if (!ink || ink->background != colourOfNumber(n)) return false;
  if (ink->width > kMaxGlyphWidth || ink->height > kMaxGlyphHeight) return false;
  Glyph glyph{n, quantized(std::move(*ink))};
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
  if (static_cast<std::size_t>(kept) >= kGlyphsPerNumber) {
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
  const auto bg = backgroundColour(box);
  if (!bg) {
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
  for (const Glyph& g : glyphs_) {
    if (const auto s = score(g.ink, *ink, resampled)) {
      best[static_cast<std::size_t>(g.number)] = std::max(best[static_cast<std::size_t>(g.number)], *s);
    }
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
    r.why = "no glyph learned of this picture's size";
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

std::size_t GlyphBook::glyphCount() const {
  return glyphs_.size();
}

std::string GlyphBook::serialize() const {
  std::string out(kMagic);
  put16(out, kVersion);
  put16(out, static_cast<unsigned>(glyphs_.size()));
  for (const Glyph& g : glyphs_) {
    out.push_back(static_cast<char>(g.number));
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
  if (version != kVersion) {
    why = "glyph file version " + std::to_string(version) + ", not " + std::to_string(kVersion);
    return std::nullopt;
  }
  if (count > (kMaxNumber + 1) * kGlyphsPerNumber) {
    why = "holds " + std::to_string(count) + " glyphs, more than a book keeps";
    return std::nullopt;
  }
  GlyphBook book;
  std::array<std::size_t, kMaxNumber + 1> perNumber{};
  for (unsigned i = 0; i < count; ++i) {
    const std::string where = "glyph " + std::to_string(i + 1) + ": ";
    unsigned number = 0, background = 0, width = 0, height = 0;
    if (!in.u8(number) || !in.u8(background) || !in.u16(width) || !in.u16(height)) {
      why = where + "cut short";
      return std::nullopt;
    }
    if (number > kMaxNumber) {
      why = where + "number " + std::to_string(number) + " is not 0..36";
      return std::nullopt;
    }
    if (background > static_cast<unsigned>(BoxColour::Other) ||
        static_cast<BoxColour>(background) != colourOfNumber(static_cast<int>(number))) {
      why = where + "its background is not the colour of " + std::to_string(number);
      return std::nullopt;
    }
    if (width < 1 || height < 1 || width > kMaxGlyphWidth || height > kMaxGlyphHeight) {
      why = where + "size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
      return std::nullopt;
    }
    if (++perNumber[number] > kGlyphsPerNumber) {
      why = where + "more glyphs of " + std::to_string(number) + " than a book keeps";
      return std::nullopt;
    }
    const std::size_t area = static_cast<std::size_t>(width) * height;
    if (in.left() < area) {
      why = where + "cut short";
      return std::nullopt;
    }
    Glyph g{static_cast<int>(number),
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
