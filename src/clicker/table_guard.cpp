// Sections: pictures (grey, halving) · the reference · the presence measure · the grey correlation
// · checkTable · findTable · shifting.
#include "clicker/table_guard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace korvex::clicker {

using platform::RgbImage;
using platform::ScreenPoint;
using platform::ScreenRect;

// The rule, from measured scores: share of matching tiles / share in the worst of the 3 x 3 zones.
// "Real" are screenshots of tests/clicker/fixtures/table_page.html in Chromium, a 799 x 361
// reference (bench/table_guard_measure.sh); "drawn" the tables of tests/clicker/table_guard_test.cpp.
//                                                          real                drawn
//   in place, 12 chips, a lit cell, new result, countdown   0.93 / 0.81        0.85 / 0.64
//   in place, 24 chips (two thirds of the numbers)          0.86 / 0.66        0.79 / 0.51
//   moved 1 to 5 px or hundreds, at the place found         0.86 to 0.93       0.84 to 0.85
//   the old place after a move of 1 to 5 px                 0.18 to 0.51       0.14 to 0.46
//     (and there the gradients correlate better a pixel over: 0.92 against 0.53)
//   a window over a third of it                             0.60 to 0.64 / 0.02 0.54 to 0.61 / 0
//   a window over half of it (or a corner, drawn)           0.43 to 0.46 / 0   0.45 to 0.49 / 0
//   another page                                            0.00               0.00
//   findTable's runner-up beside one table                  0.51 to 0.54       0.43 to 0.53
//   two tables: the best and the runner-up                  0.93 and 0.93      0.85 and 0.84
// So a table is present from a share of 0.70 (every cover of a third stays under 0.64, every table
// in place is above 0.78) with 0.25 in every zone (covers leave a zone at 0.02 at most, tables in
// place keep 0.51); found when it also leads the runner-up by 0.20 (one table leads by 0.34 or
// more, two identical ones by 0.01) and the runner-up is not present itself.
const GuardRule kGuardRule{0.70, 0.25, 0.20};

namespace {

// A tile is plain when its mean squared gradient per pixel is below this (a cloth shaded across
// the table changes by a grey level every few pixels: under 1; a thin line of contrast 40 across
// the tile gives 2 x 40² / 16 = 200).
constexpr std::uint32_t kPlainEnergyPerPixel = 40;
// A plain tile of the reference matches a screen tile that is plain too (with some slack: a
// gradient drawn a little differently) and of the same colour, each channel within this.
constexpr int kColourTolerance = 24;
constexpr std::uint32_t kScreenPlainEnergyPerPixel = 2 * kPlainEnergyPerPixel;
// A tile with edges matches when its gradients correlate with the screen's at least this much.
constexpr double kEdgeCorrelation = 0.70;
// The tiles near the pointer are left out: its arrow or hand, and what a page does under it.
constexpr int kPointerReach = 24;
// The fewest tiles with edges a reference must have to be told from anything else.
constexpr int kLeastEdgedTiles = 8;
constexpr int kLeastSide = 48;

// --- Pictures ---------------------------------------------------------------------------------

GreyImage greyOf(const RgbImage& picture) {
  GreyImage g{picture.width, picture.height,
              std::vector<std::uint8_t>(static_cast<std::size_t>(picture.width) *
                                        static_cast<std::size_t>(picture.height))};
  const std::uint8_t* p = picture.rgb.data();
  for (std::size_t i = 0; i < g.v.size(); ++i, p += 3) {
    g.v[i] = static_cast<std::uint8_t>((p[0] + p[1] + p[2] + 1) / 3);
  }
  return g;
}

GreyImage halved(const GreyImage& in) {
  GreyImage out{in.width / 2, in.height / 2, {}};
  out.v.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  for (int y = 0; y < out.height; ++y) {
    const std::uint8_t* a = &in.v[static_cast<std::size_t>(2 * y) * static_cast<std::size_t>(in.width)];
    const std::uint8_t* b = a + in.width;
    std::uint8_t* o = &out.v[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width)];
    for (int x = 0; x < out.width; ++x) {
      o[x] = static_cast<std::uint8_t>((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
  }
  return out;
}

// The pixels of a level (reduced `factor` times) that hold any part of `r` (full-size pixels).
ScreenRect scaledOutward(ScreenRect r, int factor) {
  if (r.width <= 0 || r.height <= 0) return {};
  const int left = r.x / factor, top = r.y / factor;
  const int right = (r.x + r.width + factor - 1) / factor, bottom = (r.y + r.height + factor - 1) / factor;
  return {left, top, right - left, bottom - top};
}

bool overlaps(ScreenRect a, ScreenRect b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && a.x < b.x + b.width &&
         b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

ScreenRect intersection(ScreenRect a, ScreenRect b) {
  const int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  const int right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

bool inside(ScreenRect inner, ScreenRect outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

void zeroRect(GreyImage& g, ScreenRect r) {
  r = intersection(r, {0, 0, g.width, g.height});
  for (int y = r.y; y < r.y + r.height; ++y) {
    std::fill_n(g.v.begin() + static_cast<std::ptrdiff_t>(y) * g.width + r.x, r.width, std::uint8_t{0});
  }
}

// The screen as the measures read it: its colours, its grey pyramid (built as far as needed).
struct Screen {
  const RgbImage* rgb = nullptr;
  GreyImage levels[TableReference::kLevels];
};

// --- The presence measure ---------------------------------------------------------------------

constexpr int kZones = 3;  // the table is judged in 3 x 3 zones
// A zone with fewer tiles counted (most of it the result box, or under the pointer) says too little.
constexpr int kLeastZoneTiles = 4;

struct Presence {
  int counted = 0;
  int matched = 0;
  int zoneCounted[kZones * kZones] = {}, zoneMatched[kZones * kZones] = {};
  double dot = 0, referenceEnergy = 0, screenEnergy = 0;  // over the edged tiles counted
  double share() const { return counted > 0 ? static_cast<double>(matched) / counted : 0.0; }
  // The share in the zone where it is least.
  double worstZone() const {
    double worst = 1.0;
    for (int z = 0; z < kZones * kZones; ++z) {
      if (zoneCounted[z] >= kLeastZoneTiles)
        worst = std::min(worst, static_cast<double>(zoneMatched[z]) / zoneCounted[z]);
    }
    return counted > 0 ? worst : 0.0;
  }
  double correlation() const {
    return referenceEnergy > 0 && screenEnergy > 0 ? dot / std::sqrt(referenceEnergy * screenEnergy) : 0.0;
  }
};

// The reference's top-left corner at (x, y) of the screen picture; `skip` (picture pixels) leaves
// out the tiles it touches. The reference must fit in the picture. `edgesOnly` measures the edged
// tiles alone: enough for the correlation, and half the work.
Presence presenceAt(const Screen& screen, int x, int y, const TableReference& ref, ScreenRect skip,
                    bool edgesOnly = false) {
  constexpr int T = TableReference::kTile;
  const GreyImage& s = screen.levels[0];
  const GreyImage& r = ref.levels[0];
  const RgbImage& rgb = *screen.rgb;
  const auto sw = static_cast<std::ptrdiff_t>(s.width), rw = static_cast<std::ptrdiff_t>(r.width);
  Presence p;
  for (int ty = 0; ty < ref.tilesY; ++ty) {
    for (int tx = 0; tx < ref.tilesX; ++tx) {
      const TableReference::Tile& tile = ref.tiles[static_cast<std::size_t>(ty * ref.tilesX + tx)];
      if (tile.kind == TableReference::TileKind::Left) continue;
      if (edgesOnly && tile.kind == TableReference::TileKind::Plain) continue;
      const int left = x + tx * T, top = y + ty * T;
      if (overlaps(skip, {left, top, T + 1, T + 1})) continue;
      ++p.counted;
      std::int64_t dot = 0, energy = 0;
      std::uint32_t sums[3] = {0, 0, 0};
      for (int j = 0; j < T; ++j) {
        const std::uint8_t* sp = &s.v[static_cast<std::size_t>((top + j) * sw + left)];
        const std::uint8_t* rp = &r.v[static_cast<std::size_t>((ty * T + j) * rw + tx * T)];
        std::int32_t rowDot = 0, rowEnergy = 0;
        for (int i = 0; i < T; ++i) {
          const int sgx = sp[i + 1] - sp[i], sgy = sp[i + sw] - sp[i];
          const int rgx = rp[i + 1] - rp[i], rgy = rp[i + rw] - rp[i];
          rowDot += sgx * rgx + sgy * rgy;
          rowEnergy += sgx * sgx + sgy * sgy;
        }
        dot += rowDot;
        energy += rowEnergy;
        if (tile.kind == TableReference::TileKind::Plain) {
          const std::uint8_t* cp = &rgb.rgb[rgb.offset(left, top + j)];
          for (int i = 0; i < T; ++i, cp += 3) {
            sums[0] += cp[0];
            sums[1] += cp[1];
            sums[2] += cp[2];
          }
        }
      }
      bool match = false;
      if (tile.kind == TableReference::TileKind::Plain) {
        const std::uint8_t want[3] = {tile.r, tile.g, tile.b};
        match = energy < static_cast<std::int64_t>(kScreenPlainEnergyPerPixel) * T * T;
        for (int c = 0; c < 3 && match; ++c) {
          const int mean = static_cast<int>((sums[c] + T * T / 2) / (T * T));
          match = std::abs(mean - want[c]) <= kColourTolerance;
        }
      } else {
        p.dot += static_cast<double>(dot);
        p.referenceEnergy += tile.energy;
        p.screenEnergy += static_cast<double>(energy);
        match = energy > 0 && static_cast<double>(dot) >=
                                  kEdgeCorrelation * std::sqrt(static_cast<double>(energy) * tile.energy);
      }
      const int zone = (ty * kZones / ref.tilesY) * kZones + tx * kZones / ref.tilesX;
      ++p.zoneCounted[zone];
      if (match) {
        ++p.matched;
        ++p.zoneMatched[zone];
      }
    }
  }
  return p;
}

// The pointer's surroundings in picture pixels (the picture's top-left corner at `origin`).
ScreenRect pointerSkip(std::optional<ScreenPoint> pointer, ScreenPoint origin) {
  if (!pointer) return {};
  return {pointer->x - origin.x - kPointerReach, pointer->y - origin.y - kPointerReach, 2 * kPointerReach,
          2 * kPointerReach};
}

// --- The grey correlation ---------------------------------------------------------------------

// A level of the reference: its picture (the excluded part set to 0), the excluded part, and the sums
// over the pixels counted.
struct RefLevel {
  const GreyImage* grey = nullptr;
  ScreenRect masked;
  double n = 0, sum = 0, sum2 = 0;
};

RefLevel refLevel(const TableReference& ref, int k) {
  RefLevel l{&ref.levels[k], intersection(scaledOutward(ref.excluded, 1 << k),
                                          {0, 0, ref.levels[k].width, ref.levels[k].height})};
  double sum = 0, sum2 = 0;
  for (std::uint8_t v : l.grey->v) {
    sum += v;
    sum2 += static_cast<double>(v) * v;
  }
  // The masked pixels are 0: they add nothing to the sums, only to the count.
  l.n = static_cast<double>(l.grey->v.size()) - static_cast<double>(l.masked.width) * l.masked.height;
  l.sum = sum;
  l.sum2 = sum2;
  return l;
}

double correlationFromSums(const RefLevel& r, double dot, double s, double s2) {
  const double cov = dot - r.sum * s / r.n;
  const double vr = r.sum2 - r.sum * r.sum / r.n;
  const double vs = s2 - s * s / r.n;
  if (vr <= 1e-9 || vs <= 1e-9 * r.n) return 0;
  return cov / std::sqrt(vr * vs);
}

// Sixteen lanes at a time, which the compiler turns into vector instructions at -O2 (a loop of
// unknown length it leaves scalar there).
std::int64_t rowDot(const std::uint8_t* a, const std::uint8_t* b, int n) {
  std::int32_t lanes[16] = {};
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 16; ++k) lanes[k] += a[i + k] * b[i + k];
  }
  std::int32_t acc = 0;
  for (int k = 0; k < 16; ++k) acc += lanes[k];
  for (; i < n; ++i) acc += a[i] * b[i];
  return acc;
}

// The sums of a row's values and of their squares, sixteen lanes at a time as in rowDot.
void rowSums(const std::uint8_t* a, int n, std::int64_t& sum, std::int64_t& sum2) {
  std::int32_t lanes[16] = {}, lanes2[16] = {};
  int i = 0;
  for (; i + 16 <= n; i += 16) {
    for (int k = 0; k < 16; ++k) {
      lanes[k] += a[i + k];
      lanes2[k] += a[i + k] * a[i + k];
    }
  }
  std::int32_t s = 0, s2 = 0;
  for (int k = 0; k < 16; ++k) {
    s += lanes[k];
    s2 += lanes2[k];
  }
  for (; i < n; ++i) {
    s += a[i];
    s2 += a[i] * a[i];
  }
  sum += s;
  sum2 += s2;
}

// The correlation with the reference level's top-left corner at (x, y) of `s`, summing directly.
double greyCorrelationAt(const GreyImage& s, int x, int y, const RefLevel& r) {
  const GreyImage& g = *r.grey;
  std::int64_t dot = 0, sum = 0, sum2 = 0, maskedSum = 0, maskedSum2 = 0;
  for (int j = 0; j < g.height; ++j) {
    const std::uint8_t* sp = &s.v[static_cast<std::size_t>(y + j) * static_cast<std::size_t>(s.width) +
                                  static_cast<std::size_t>(x)];
    dot += rowDot(sp, &g.v[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.width)], g.width);
    rowSums(sp, g.width, sum, sum2);
    if (j >= r.masked.y && j < r.masked.y + r.masked.height)
      rowSums(sp + r.masked.x, r.masked.width, maskedSum, maskedSum2);
  }
  return correlationFromSums(r, static_cast<double>(dot), static_cast<double>(sum - maskedSum),
                             static_cast<double>(sum2 - maskedSum2));
}

// Sums of a picture and of its squares over any rectangle in constant time.
struct Integral {
  int w = 0;  // width + 1
  std::vector<std::int64_t> sum, sum2;
  explicit Integral(const GreyImage& g) : w(g.width + 1) {
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(g.height + 1);
    sum.assign(size, 0);
    sum2.assign(size, 0);
    for (int y = 0; y < g.height; ++y) {
      std::int64_t row = 0, row2 = 0;
      for (int x = 0; x < g.width; ++x) {
        const int v = g.at(x, y);
        row += v;
        row2 += v * v;
        const std::size_t i =
            static_cast<std::size_t>(y + 1) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x + 1);
        sum[i] = sum[i - static_cast<std::size_t>(w)] + row;
        sum2[i] = sum2[i - static_cast<std::size_t>(w)] + row2;
      }
    }
  }
  std::int64_t over(const std::vector<std::int64_t>& t, ScreenRect r) const {
    if (r.width <= 0 || r.height <= 0) return 0;
    const auto at = [&](int x, int y) {
      return t[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    };
    return at(r.x + r.width, r.y + r.height) - at(r.x, r.y + r.height) - at(r.x + r.width, r.y) +
           at(r.x, r.y);
  }
};

// --- Searching --------------------------------------------------------------------------------

struct Place {
  int x = 0, y = 0;  // the reference's top-left corner in the level's pixels
  double score = 0;
};

// Every place of the reference level in the screen level, scored; the local maxima, best first,
// each at least `apart` pixels (in x or y) from every better one kept, at most `most` of them.
std::vector<Place> coarsePlaces(const GreyImage& s, const RefLevel& r, int apart, std::size_t most) {
  const GreyImage& g = *r.grey;
  const int nx = s.width - g.width + 1, ny = s.height - g.height + 1;
  if (nx <= 0 || ny <= 0) return {};
  const Integral integral(s);
  std::vector<double> map(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      std::int64_t dot = 0;
      for (int j = 0; j < g.height; ++j) {
        dot += rowDot(&s.v[static_cast<std::size_t>(y + j) * static_cast<std::size_t>(s.width) +
                           static_cast<std::size_t>(x)],
                      &g.v[static_cast<std::size_t>(j) * static_cast<std::size_t>(g.width)], g.width);
      }
      const ScreenRect window{x, y, g.width, g.height};
      const ScreenRect masked{x + r.masked.x, y + r.masked.y, r.masked.width, r.masked.height};
      const auto sum = integral.over(integral.sum, window) - integral.over(integral.sum, masked);
      const auto sum2 = integral.over(integral.sum2, window) - integral.over(integral.sum2, masked);
      map[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)] =
          correlationFromSums(r, static_cast<double>(dot), static_cast<double>(sum),
                              static_cast<double>(sum2));
    }
  }
  const auto at = [&](int x, int y) {
    return map[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(x)];
  };
  std::vector<Place> peaks;
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      const double v = at(x, y);
      if (v <= 0) continue;
      bool peak = true;
      for (int j = std::max(0, y - 1); j <= std::min(ny - 1, y + 1) && peak; ++j) {
        for (int i = std::max(0, x - 1); i <= std::min(nx - 1, x + 1) && peak; ++i) {
          if ((i != x || j != y) && at(i, j) > v) peak = false;
        }
      }
      if (peak) peaks.push_back({x, y, v});
    }
  }
  std::sort(peaks.begin(), peaks.end(), [](const Place& a, const Place& b) { return a.score > b.score; });
  std::vector<Place> kept;
  for (const Place& p : peaks) {
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const Place& k) {
      return std::abs(k.x - p.x) < apart && std::abs(k.y - p.y) < apart;
    });
    if (near) continue;
    kept.push_back(p);
    if (kept.size() == most) break;
  }
  return kept;
}

// The best place within `reach` pixels of (x, y) at one level.
Place refined(const GreyImage& s, const RefLevel& r, int x, int y, int reach) {
  Place best{x, y, -2};
  const int maxX = s.width - r.grey->width, maxY = s.height - r.grey->height;
  for (int j = std::max(0, y - reach); j <= std::min(maxY, y + reach); ++j) {
    for (int i = std::max(0, x - reach); i <= std::min(maxX, x + reach); ++i) {
      const double v = greyCorrelationAt(s, i, j, r);
      if (v > best.score) best = {i, j, v};
    }
  }
  return best;
}

constexpr int kCoarseLevel = TableReference::kLevels - 1;
constexpr std::size_t kCoarseCandidates = 8;  // places kept at the coarsest level
constexpr std::size_t kFineCandidates = 3;    // of them, refined to full size and measured
constexpr int kRefineReach = 2;
// Two places closer than this (full-size pixels) are one.
constexpr int kSamePlace = 8;

std::string percent(double share) {
  return std::to_string(static_cast<int>(std::lround(share * 100))) + " %";
}

bool present(const Presence& p, const GuardRule& rule) {
  return p.share() >= rule.present && p.worstZone() >= rule.zone;
}

std::string presenceText(const Presence& p) {
  return percent(p.share()) + " of it matches, " + percent(p.worstZone()) + " where least";
}

std::string rectText(ScreenRect r) {
  return std::to_string(r.width) + "x" + std::to_string(r.height) + " at " + std::to_string(r.x) + "," +
         std::to_string(r.y);
}

}  // namespace

// --- The reference ----------------------------------------------------------------------------

std::size_t TableReference::bytes() const {
  std::size_t n = sizeof(*this) + tiles.size() * sizeof(Tile);
  for (const GreyImage& g : levels) n += g.v.size();
  return n;
}

const char* kindName(TableLook::Kind kind) {
  switch (kind) {
    case TableLook::Kind::InPlace:
      return "in place";
    case TableLook::Kind::Moved:
      return "moved";
    case TableLook::Kind::NotFound:
      return "not found";
    case TableLook::Kind::Ambiguous:
      return "ambiguous";
    case TableLook::Kind::Unreadable:
      return "unreadable";
  }
  return "?";
}

std::vector<TAds> guardedPoints(const CalibrationData& c) {
  std::vector<TAds> points(c._plane8.begin(), c._plane8.end());
  points.insert(points.end(), c.adsPLANE.begin(), c.adsPLANE.begin() + 37);
  points.insert(points.end(), c.adsINTER.begin(), c.adsINTER.begin() + 8);
  return points;
}

ScreenRect referenceRect(const std::vector<TAds>& points, ScreenRect desktop, int margin) {
  if (points.empty()) return {};
  int left = std::numeric_limits<int>::max(), top = left;
  int right = std::numeric_limits<int>::min(), bottom = right;
  for (const TAds& p : points) {
    left = std::min(left, p.X);
    top = std::min(top, p.Y);
    right = std::max(right, p.X + 1);
    bottom = std::max(bottom, p.Y + 1);
  }
  const ScreenRect grown{left - margin, top - margin, right - left + 2 * margin, bottom - top + 2 * margin};
  if (desktop.width <= 0 || desktop.height <= 0) return grown;
  return intersection(grown, desktop);
}

TableReference makeReference(const RgbImage& picture, ScreenRect rect, std::optional<ScreenRect> excluded,
                             std::string& whyNot) {
  constexpr int T = TableReference::kTile;
  if (picture.width != rect.width || picture.height != rect.height) {
    whyNot = "the picture is not of the table's rectangle";
    return {};
  }
  if (rect.width < kLeastSide || rect.height < kLeastSide) {
    whyNot = "the table's rectangle " + rectText(rect) + " is too small to be recognised";
    return {};
  }
  TableReference ref;
  ref.rect = rect;
  if (excluded) {
    ref.excluded = intersection(
        ScreenRect{excluded->x - rect.x, excluded->y - rect.y, excluded->width, excluded->height},
        {0, 0, rect.width, rect.height});
  }
  GreyImage full = greyOf(picture);
  ref.tilesX = (rect.width - 1) / T;
  ref.tilesY = (rect.height - 1) / T;
  ref.tiles.resize(static_cast<std::size_t>(ref.tilesX) * static_cast<std::size_t>(ref.tilesY));
  int edged = 0;
  for (int ty = 0; ty < ref.tilesY; ++ty) {
    for (int tx = 0; tx < ref.tilesX; ++tx) {
      TableReference::Tile& tile = ref.tiles[static_cast<std::size_t>(ty * ref.tilesX + tx)];
      // The tile's gradients read one pixel right and below it.
      if (overlaps(ref.excluded, {tx * T, ty * T, T + 1, T + 1})) continue;
      std::uint32_t energy = 0, sums[3] = {0, 0, 0};
      for (int j = ty * T; j < ty * T + T; ++j) {
        for (int i = tx * T; i < tx * T + T; ++i) {
          const int gx = full.at(i + 1, j) - full.at(i, j), gy = full.at(i, j + 1) - full.at(i, j);
          energy += static_cast<std::uint32_t>(gx * gx + gy * gy);
          const auto c = picture.at(i, j);
          for (int k = 0; k < 3; ++k) sums[k] += c[static_cast<std::size_t>(k)];
        }
      }
      tile.r = static_cast<std::uint8_t>((sums[0] + T * T / 2) / (T * T));
      tile.g = static_cast<std::uint8_t>((sums[1] + T * T / 2) / (T * T));
      tile.b = static_cast<std::uint8_t>((sums[2] + T * T / 2) / (T * T));
      tile.energy = energy;
      if (energy < kPlainEnergyPerPixel * T * T) {
        tile.kind = TableReference::TileKind::Plain;
      } else {
        tile.kind = TableReference::TileKind::Edged;
        ++edged;
      }
    }
  }
  if (edged < kLeastEdgedTiles) {
    whyNot = "the table's rectangle " + rectText(rect) + " shows too little to be recognised";
    return {};
  }
  zeroRect(full, ref.excluded);
  ref.levels[0] = std::move(full);
  for (int k = 1; k < TableReference::kLevels; ++k) {
    ref.levels[k] = halved(ref.levels[k - 1]);
    zeroRect(ref.levels[k], scaledOutward(ref.excluded, 1 << k));
  }
  return ref;
}

TableReference captureReference(platform::ScreenPort& screen, const std::vector<TAds>& points,
                                std::optional<ScreenRect> excluded, std::string& whyNot) {
  const ScreenRect rect = referenceRect(points, screen.desktop());
  if (rect.width <= 0 || rect.height <= 0) {
    whyNot = "no calibrated point lies on the screen";
    return {};
  }
  RgbImage picture;
  if (!screen.capture(rect, picture, whyNot)) return {};
  return makeReference(picture, rect, excluded, whyNot);
}

// --- Measuring ----------------------------------------------------------------------------------

PlaceScores scoresAt(const RgbImage& picture, ScreenRect where, int x, int y, const TableReference& reference,
                     std::optional<ScreenPoint> pointer) {
  Screen screen{&picture, {greyOf(picture)}};
  const Presence p = presenceAt(screen, x, y, reference, pointerSkip(pointer, {where.x, where.y}));
  return {p.share(), p.worstZone(), p.correlation(),
          greyCorrelationAt(screen.levels[0], x, y, refLevel(reference, 0)), p.counted};
}

// --- checkTable ---------------------------------------------------------------------------------

TableLook checkTable(platform::ScreenPort& port, const TableReference& ref, const GuardRule& rule) {
  TableLook look;
  if (ref.empty()) {
    look.why = "there is no picture of the table to compare with";
    return look;
  }
  const ScreenRect desktop = port.desktop();
  ScreenRect grown{ref.rect.x - 1, ref.rect.y - 1, ref.rect.width + 2, ref.rect.height + 2};
  if (desktop.width > 0 && desktop.height > 0) {
    if (!inside(ref.rect, desktop)) {
      look.why = "the table's place " + rectText(ref.rect) + " is no longer wholly on the screen";
      return look;
    }
    grown = intersection(grown, desktop);
  }
  RgbImage picture;
  std::string whyNot;
  if (!port.capture(grown, picture, whyNot)) {
    look.kind = TableLook::Kind::Unreadable;
    look.why = std::move(whyNot);
    return look;
  }
  Screen screen{&picture, {greyOf(picture)}};
  const ScreenRect skip = pointerSkip(port.pointer(), {grown.x, grown.y});
  const int ox = ref.rect.x - grown.x, oy = ref.rect.y - grown.y;
  const Presence here = presenceAt(screen, ox, oy, ref, skip);
  look.score = here.share();
  look.worstZone = here.worstZone();
  if (!present(here, rule)) {
    look.why = "the table does not look as it did at calibration: " + presenceText(here);
    return look;
  }
  // A table moved by a pixel has already lost most of its edged tiles; to make sure, the gradients'
  // correlation, sharp at the table's place, must be highest here. A diagonal move shows along
  // both axes, so the four places beside this one suffice.
  constexpr int kBeside[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
  for (const auto& [dx, dy] : kBeside) {
    const int x = ox + dx, y = oy + dy;
    if (x < 0 || y < 0 || x + ref.rect.width > picture.width || y + ref.rect.height > picture.height)
      continue;
    if (presenceAt(screen, x, y, ref, skip, true).correlation() >= here.correlation()) {
      look.why = "the table has moved by a pixel or more";
      return look;
    }
  }
  look.kind = TableLook::Kind::InPlace;
  return look;
}

// --- findTable ----------------------------------------------------------------------------------

TableLook findTable(platform::ScreenPort& port, const TableReference& ref, const GuardRule& rule) {
  TableLook look;
  if (ref.empty()) {
    look.why = "there is no picture of the table to compare with";
    return look;
  }
  const ScreenRect desktop = port.desktop();
  if (desktop.width <= 0 || desktop.height <= 0) {
    look.kind = TableLook::Kind::Unreadable;
    look.why = "the size of the desktop cannot be told";
    return look;
  }
  RgbImage picture;
  std::string whyNot;
  if (!port.capture(desktop, picture, whyNot)) {
    look.kind = TableLook::Kind::Unreadable;
    look.why = std::move(whyNot);
    return look;
  }
  if (ref.rect.width > picture.width || ref.rect.height > picture.height) {
    look.why = "the table is larger than the screen";
    return look;
  }
  Screen screen{&picture, {greyOf(picture)}};
  for (int k = 1; k < TableReference::kLevels; ++k) screen.levels[k] = halved(screen.levels[k - 1]);
  RefLevel levels[TableReference::kLevels];
  for (int k = 0; k < TableReference::kLevels; ++k) levels[k] = refLevel(ref, k);

  // An eighth of the size: every place; then each of the best few refined a level at a time.
  std::vector<Place> places =
      coarsePlaces(screen.levels[kCoarseLevel], levels[kCoarseLevel], 2, kCoarseCandidates);
  for (int k = kCoarseLevel - 1; k >= 1; --k) {
    for (Place& p : places) p = refined(screen.levels[k], levels[k], 2 * p.x, 2 * p.y, kRefineReach);
  }
  std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.score > b.score; });
  std::vector<Place> fine;
  for (const Place& p : places) {
    const bool same = std::any_of(fine.begin(), fine.end(), [&](const Place& f) {
      return std::abs(f.x - 2 * p.x) < kSamePlace && std::abs(f.y - 2 * p.y) < kSamePlace;
    });
    if (same) continue;
    fine.push_back({2 * p.x, 2 * p.y, p.score});
    if (fine.size() == kFineCandidates) break;
  }
  const ScreenRect skip = pointerSkip(port.pointer(), {desktop.x, desktop.y});
  struct Found {
    int x, y;
    Presence presence;
  };
  std::vector<Found> found;
  for (const Place& p : fine) {
    const Place at = refined(screen.levels[0], levels[0], p.x, p.y, kRefineReach);
    const bool same = std::any_of(found.begin(), found.end(), [&](const Found& f) {
      return std::abs(f.x - at.x) < kSamePlace && std::abs(f.y - at.y) < kSamePlace;
    });
    if (!same) found.push_back({at.x, at.y, presenceAt(screen, at.x, at.y, ref, skip)});
  }
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.presence.share() > b.presence.share(); });
  if (found.empty()) {
    look.why = "nothing on the screen looks like the table";
    return look;
  }
  const Found& best = found.front();
  look.score = best.presence.share();
  look.worstZone = best.presence.worstZone();
  look.runnerUp = found.size() > 1 ? found[1].presence.share() : 0.0;
  look.dx = desktop.x + best.x - ref.rect.x;
  look.dy = desktop.y + best.y - ref.rect.y;
  if (!present(best.presence, rule)) {
    look.why =
        "nothing on the screen looks like the table: " + presenceText(best.presence) + " at the best place";
    return look;
  }
  if ((found.size() > 1 && present(found[1].presence, rule)) || look.score - look.runnerUp < rule.lead) {
    look.kind = TableLook::Kind::Ambiguous;
    look.why = "two places on the screen look like the table (" + percent(look.score) + " and " +
               percent(look.runnerUp) + " of it match)";
    return look;
  }
  look.kind = look.dx == 0 && look.dy == 0 ? TableLook::Kind::InPlace : TableLook::Kind::Moved;
  return look;
}

// --- Shifting -----------------------------------------------------------------------------------

CalibrationData shifted(const CalibrationData& calibration, int dx, int dy) {
  CalibrationData c = calibration;
  const auto move = [&](TAds& p) {
    p.X += dx;
    p.Y += dy;
  };
  for (TAds& p : c._plane8) move(p);
  for (std::size_t n = 0; n <= 36; ++n) move(c.adsPLANE[n]);
  for (std::size_t slot = 0; slot < 8; ++slot) move(c.adsINTER[slot]);
  return c;
}

ScreenRect shifted(ScreenRect rect, int dx, int dy) {
  rect.x += dx;
  rect.y += dy;
  return rect;
}

TableReference shifted(const TableReference& reference, int dx, int dy) {
  TableReference r = reference;
  r.rect = shifted(r.rect, dx, dy);
  return r;
}

}  // namespace korvex::clicker
