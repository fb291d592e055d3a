/*
 * Draws a plot request into a PNG with Cairo. drawPlot picks the function for the request's kind;
 * that function paints a white Canvas, finds the range of its data, fixes an Axes that turns data
 * values into pixels, draws the grid first so that the curves lie over it, and ends in
 * Canvas::save, which writes the file. The Cairo context is shared by the helpers and keeps its
 * colour, line width and clip between calls, so text comes out in whatever colour was set last.
 */
#include "backtest/plot.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace korvex::backtest {
namespace {

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

struct Rgb {
  double r, g, b;
};
constexpr Rgb kInk{0.1, 0.1, 0.1};
constexpr Rgb kGrid{0.85, 0.85, 0.85};
constexpr Rgb kZeroGreen{0.0, 0.5, 0.0};
constexpr Rgb kTargetLime{0.2, 0.8, 0.2};

// A "nice" tick step for a range: 1, 2 or 5 times a power of ten, about five ticks.
double tickStep(double range) {
  // Written as a negation so that a NaN range ends here too, as do zero and negative ones, before
  // the logarithm.
  if (!(range > 0)) return 1;
  const double raw = range / 5;
  // The power of ten at or below the raw step. For a range of 2200, raw is 440 and power 100; 100
  // and 200 are too small, so the step is 500.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (raw <= m * power) return m * power;
  }
  // Reached only if rounding in the logarithm leaves raw above ten times the power.
  return 10 * power;
}

std::string label(double v) {
  if (std::fabs(v) < 1e-9) v = 0;  // no "-0" from a tick a rounding error below zero
  char buffer[32];
  // From a million up, three significant digits keep the label short enough for the margin:
  // 1234567 becomes 1.23e+06.
  std::snprintf(buffer, sizeof buffer, std::fabs(v) >= 1e6 ? "%.3g" : "%.0f", v);
  return buffer;
}

// A plotting area inside the picture and the data range it shows.
struct Axes {
  // The two ends of each data range must differ, since px and py divide by their distance. Callers
  // see to it with padRange or a range that starts out non-empty.
  double left, top, right, bottom;  // pixels
  double x0, x1, y0, y1;            // data
  double px(double x) const { return left + (x - x0) / (x1 - x0) * (right - left); }
  // Cairo's y grows downwards, so larger values are subtracted from the bottom edge: y0 lands on
  // bottom and y1 on top.
  double py(double y) const { return bottom - (y - y0) / (y1 - y0) * (bottom - top); }
};

void setColour(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// Places the inked box of the string, not its pen origin, relative to (x, y): alignX 0, 0.5 or 1
// puts the left edge, centre or right edge at x, and alignY does the same for top, middle and
// bottom. Taking off the bearings cancels the offset between Cairo's origin on the baseline and
// the ink.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, double alignX, double alignY,
          bool bold = false) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, x - e.width * alignX - e.x_bearing, y - e.height * alignY - e.y_bearing);
  cairo_show_text(cr, s.c_str());
}

// Widens a degenerate range and pads it a little.
void padRange(double& lo, double& hi) {
  // A flat range would make Axes divide by zero. With both ends at 0 it becomes -1..1, and
  // -1.1..1.1 after padding.
  if (hi <= lo) {
    lo -= 1;
    hi += 1;
  }
  const double pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
}

// The frame, grid, tick labels and axis titles.
void drawAxes(cairo_t* cr, const Axes& a, const std::string& xTitle, const std::string& yTitle) {
  cairo_set_line_width(cr, 1);
  const double xs = tickStep(a.x1 - a.x0), ys = tickStep(a.y1 - a.y0);
  // Starts at the first multiple of the step inside the range, so ticks fall on round values and
  // not on the padded edge: for -600..1600 the step is 500 and the ticks run from -500 to 1500.
  for (double x = std::ceil(a.x0 / xs) * xs; x <= a.x1; x += xs) {
    setColour(cr, kGrid);
    cairo_move_to(cr, a.px(x), a.top);
    cairo_line_to(cr, a.px(x), a.bottom);
    cairo_stroke(cr);
    setColour(cr, kInk);
    text(cr, a.px(x), a.bottom + 6, label(x), 11, 0.5, 0);
  }
  for (double y = std::ceil(a.y0 / ys) * ys; y <= a.y1; y += ys) {
    setColour(cr, kGrid);
    cairo_move_to(cr, a.left, a.py(y));
    cairo_line_to(cr, a.right, a.py(y));
    cairo_stroke(cr);
    setColour(cr, kInk);
    text(cr, a.left - 6, a.py(y), label(y), 11, 1, 0.5);
  }
  setColour(cr, kInk);
  cairo_rectangle(cr, a.left, a.top, a.right - a.left, a.bottom - a.top);
  cairo_stroke(cr);
  text(cr, (a.left + a.right) / 2, a.bottom + 24, xTitle, 12, 0.5, 0);
  // Moving the origin before rotating makes the title turn about its own centre and read upwards.
  // The restore undoes both, or all later drawing would be rotated as well.
  cairo_save(cr);
  cairo_translate(cr, a.left - 58, (a.top + a.bottom) / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  text(cr, 0, 0, yTitle, 12, 0.5, 0.5);
  cairo_restore(cr);
}

void horizontalLine(cairo_t* cr, const Axes& a, double y, Rgb colour, double width) {
  // A value outside the range is left out, as its line would run through the margins or the title.
  if (y < a.y0 || y > a.y1) return;
  setColour(cr, colour);
  cairo_set_line_width(cr, width);
  cairo_move_to(cr, a.left, a.py(y));
  cairo_line_to(cr, a.right, a.py(y));
  cairo_stroke(cr);
}

// The context draws on the surface, so the surface is declared first: members are built in this
// order and destroyed in reverse, which releases the context before its surface.
struct Canvas {
  Surface surface;
  Context cr;
  Canvas(int width, int height)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1)),
                cairo_surface_destroy),
        cr(cairo_create(surface.get()), cairo_destroy) {
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
  }
  void save(const std::string& path) {
    cairo_surface_flush(surface.get());
    // Cairo reports a failed surface through its status and not by a null pointer, so a picture
    // that could not be allocated also ends in this exception.
    if (cairo_surface_write_to_png(surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
      throw std::runtime_error("cannot write the plot " + path);
    }
  }
};

// Distinct line colours for up to a dozen sessions, then round again.
Rgb seriesColour(std::size_t i) {
  // The legend in plotCreditLines stops at twelve entries to match this table; the thirteenth
  // session (i = 12) is drawn in the first colour again.
  static const Rgb kColours[] = {{0.00, 0.00, 1.00}, {0.84, 0.15, 0.16}, {0.17, 0.63, 0.17}, {0.58, 0.40, 0.74},
                                 {1.00, 0.50, 0.05}, {0.55, 0.34, 0.29}, {0.89, 0.47, 0.76}, {0.50, 0.50, 0.50},
                                 {0.74, 0.74, 0.13}, {0.09, 0.75, 0.81}, {0.12, 0.47, 0.71}, {0.60, 0.00, 0.00}};
  return kColours[i % std::size(kColours)];
}

}  // namespace

void plotCreditLines(const std::string& path, int width, int height, const std::string& title,
                     const std::vector<CreditLine>& lines, const ReferenceLines& refs) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr.get();
  // Starting from 0 keeps the zero line and the common starting point in view even if all credits
  // lie on one side, and a spin count of at least 1 keeps the x axis from having no width.
  double maxSpins = 1, lo = 0, hi = 0;
  for (const CreditLine& l : lines) {
    maxSpins = std::max(maxSpins, static_cast<double>(l.credit.size()));
    for (std::int64_t c : l.credit) {
      lo = std::min(lo, static_cast<double>(c));
      hi = std::max(hi, static_cast<double>(c));
    }
  }
  padRange(lo, hi);
  const Axes a{80, 50, static_cast<double>(width) - 20, static_cast<double>(height) - 60, 0, maxSpins, lo, hi};
  setColour(cr, kInk);
  text(cr, width / 2.0, 18, title, 16, 0.5, 0, true);
  drawAxes(cr, a, "spin", "credit (chips)");
  horizontalLine(cr, a, 0, kZeroGreen, 2);
  // The target doesn't widen the range: with credits of 0..1500 the axis ends at 1575, and a
  // target of 2000 isn't drawn.
  horizontalLine(cr, a, refs.stopWinTarget, kTargetLime, 2);
  // The clip keeps the curves inside the frame; it is lifted again before the legend.
  cairo_save(cr);
  cairo_rectangle(cr, a.left, a.top, a.right - a.left, a.bottom - a.top);
  cairo_clip(cr);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    setColour(cr, seriesColour(i));
    cairo_set_line_width(cr, 1.5);
    // Each session starts at credit 0 before its first spin. Entry k holds the credit after spin k
    // + 1, hence the shift below.
    cairo_move_to(cr, a.px(0), a.py(0));
    for (std::size_t k = 0; k < lines[i].credit.size(); ++k) {
      cairo_line_to(cr, a.px(static_cast<double>(k + 1)), a.py(static_cast<double>(lines[i].credit[k])));
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // A legend for the first dozen sessions.
  for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 12); ++i) {
    const double y = a.top + 12 + 16 * static_cast<double>(i);
    setColour(cr, seriesColour(i));
    cairo_rectangle(cr, a.left + 8, y - 5, 14, 4);
    cairo_fill(cr);
    setColour(cr, kInk);
    text(cr, a.left + 28, y - 3, lines[i].name, 11, 0, 0.5);
  }
  canvas.save(path);
}

void plotMonteCarlo(const std::string& path, int width, int height, const std::string& title,
                    const std::vector<std::int64_t>& finalCredits, const std::vector<std::int64_t>& checkpoints,
                    const std::vector<std::map<std::int64_t, std::int64_t>>& fan) {
  Canvas canvas(width, height);
  cairo_t* cr = canvas.cr.get();
  setColour(cr, kInk);
  text(cr, width / 2.0, 18, title, 16, 0.5, 0, true);
  const double mid = width / 2.0;

  // Left: histogram of final credits, about 40 bins.
  double lo = 0, hi = 0;
  for (std::int64_t v : finalCredits) {
    lo = std::min(lo, static_cast<double>(v));
    hi = std::max(hi, static_cast<double>(v));
  }
  // Zero is part of the range, so this happens only when there are no sessions or all of them
  // ended at 0.
  if (hi <= lo) hi = lo + 1;
  constexpr int kBins = 40;
  std::vector<double> counts(kBins, 0);
  for (std::int64_t v : finalCredits) {
    // With a range of -1000..3000 a final credit of 0 falls in bin 10. The highest credit computes
    // to 40, one past the end, and is put in the last bin.
    const int bin = std::min(kBins - 1, static_cast<int>((static_cast<double>(v) - lo) / (hi - lo) * kBins));
    ++counts[static_cast<std::size_t>(bin)];
  }
  double top = *std::max_element(counts.begin(), counts.end());
  double y0 = 0, y1 = std::max(top, 1.0) * 1.05;
  const Axes h{80, 50, mid - 20, static_cast<double>(height) - 60, lo, hi, y0, y1};
  drawAxes(cr, h, "final credit (chips)", "sessions");
  setColour(cr, {0.27, 0.51, 0.71});
  for (int b = 0; b < kBins; ++b) {
    const double x0 = lo + (hi - lo) * b / kBins, x1 = lo + (hi - lo) * (b + 1) / kBins;
    // One pixel less than the bin's width leaves a gap between bars. The bars gather in one path,
    // filled after the loop.
    cairo_rectangle(cr, h.px(x0), h.py(counts[static_cast<std::size_t>(b)]), h.px(x1) - h.px(x0) - 1,
                    h.py(0) - h.py(counts[static_cast<std::size_t>(b)]));
  }
  cairo_fill(cr);
  cairo_set_line_width(cr, 2);
  setColour(cr, kZeroGreen);
  if (lo <= 0 && 0 <= hi) {
    cairo_move_to(cr, h.px(0), h.top);
    cairo_line_to(cr, h.px(0), h.bottom);
    cairo_stroke(cr);
  }

  // Right: the fan, quantiles of the credit at each checkpoint.
  auto quantileOf = [](const std::map<std::int64_t, std::int64_t>& histogram, double q) {
    // Nearest-rank quantile: the smallest credit that at least the share q of the sessions doesn't
    // exceed. With 10 sessions and q = 0.25, want is 3, so the third lowest credit is returned.
    // The rank is at least 1, and an empty histogram gives 0.
    std::int64_t total = 0;
    for (const auto& [v, c] : histogram) total += c;
    const auto want = static_cast<std::int64_t>(std::ceil(q * static_cast<double>(total)));
    std::int64_t seen = 0;
    for (const auto& [v, c] : histogram) {
      seen += c;
      if (seen >= std::max<std::int64_t>(want, 1)) return static_cast<double>(v);
    }
    return 0.0;
  };
  const double qs[] = {0.05, 0.25, 0.5, 0.75, 0.95};
  std::vector<std::array<double, 5>> bands;
  double flo = 0, fhi = 0;
  for (const auto& histogram : fan) {
    std::array<double, 5> b{};
    for (std::size_t k = 0; k < 5; ++k) b[k] = quantileOf(histogram, qs[k]);
    // The quantiles rise with k, so the outer two bound the whole band.
    flo = std::min(flo, b[0]);
    fhi = std::max(fhi, b[4]);
    bands.push_back(b);
  }
  padRange(flo, fhi);
  const double lastSpin = checkpoints.empty() ? 1 : static_cast<double>(checkpoints.back());
  const Axes f{mid + 80, 50, static_cast<double>(width) - 20, static_cast<double>(height) - 60, 0, lastSpin, flo, fhi};
  drawAxes(cr, f, "spin", "credit (chips)");
  horizontalLine(cr, f, 0, kZeroGreen, 2);
  auto band = [&](std::size_t lower, std::size_t upper, double alpha) {
    if (bands.empty()) return;
    setColour(cr, {0.0, 0.0, 1.0}, alpha);
    // Runs out from the origin along the upper quantile and back along the lower one, giving a
    // closed shape. Row c of the fan belongs to checkpoints[c], so there must be at least as many
    // checkpoints as rows.
    cairo_move_to(cr, f.px(0), f.py(0));
    for (std::size_t c = 0; c < bands.size(); ++c) cairo_line_to(cr, f.px(static_cast<double>(checkpoints[c])), f.py(bands[c][upper]));
    // Tests before it decrements, so the unsigned index visits the last row down to 0 without
    // wrapping.
    for (std::size_t c = bands.size(); c-- > 0;) cairo_line_to(cr, f.px(static_cast<double>(checkpoints[c])), f.py(bands[c][lower]));
    cairo_close_path(cr);
    cairo_fill(cr);
  };
  // The inner band is laid over the outer one, so the middle half looks darker; the median goes on
  // top.
  band(0, 4, 0.15);
  band(1, 3, 0.3);
  setColour(cr, {0.0, 0.0, 0.6});
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, f.px(0), f.py(0));
  for (std::size_t c = 0; c < bands.size(); ++c) cairo_line_to(cr, f.px(static_cast<double>(checkpoints[c])), f.py(bands[c][2]));
  cairo_stroke(cr);
  setColour(cr, kInk);
  text(cr, f.left + 8, f.top + 8, "median, 25-75 % and 5-95 % of sessions", 11, 0, 0);
  canvas.save(path);
}

void drawPlot(const PlotRequest& request) {
  if (const auto* lines = std::get_if<CreditLinesPlot>(&request)) {
    const PictureFile& p = lines->picture;
    plotCreditLines(p.path, p.width, p.height, p.title, lines->lines, lines->refs);
  } else {
    // std::get throws for any other alternative, so a new kind of plot needs its own branch here.
    const auto& run = std::get<MonteCarloPlot>(request);
    const PictureFile& p = run.picture;
    plotMonteCarlo(p.path, p.width, p.height, p.title, run.finalCredits, run.checkpoints, run.fan);
  }
}

}  // namespace korvex::backtest
