// The grounds of the views and overlays: the bets paper, the bankroll paper, the transparent graph
// layer, the faceted backdrop of the clicker, its prompt card, and the click-cursor picture.
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/art_draw.h"

namespace korvex::render::art {

namespace {

// Paper of one colour with a square grid of lines `step` pixels apart.
void gridPaper(scene::Bitmap& bitmap, std::uint32_t paper, std::uint32_t line, double step, double lineWidth) {
  fillSolid(bitmap, paper);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  setColor(cr, line);
  cairo_set_line_width(cr, lineWidth);
  for (double x = step; x < p.width(); x += step) {
    cairo_move_to(cr, std::floor(x) + 0.5, 0);
    cairo_line_to(cr, std::floor(x) + 0.5, p.height());
  }
  for (double y = step; y < p.height(); y += step) {
    cairo_move_to(cr, 0, std::floor(y) + 0.5);
    cairo_line_to(cr, p.width(), std::floor(y) + 0.5);
  }
  cairo_stroke(cr);
}

// A small integer hash: the backdrop's facets look random but are the same on every run.
std::uint32_t mix(std::uint32_t a, std::uint32_t b) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

void facetedBackdrop(scene::Bitmap& bitmap) {
  fillSolid(bitmap, 0xFF2C2E32);
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  constexpr double kStep = 48;
  const int cols = static_cast<int>(std::ceil(p.width() / kStep)) + 1;
  const int rows = static_cast<int>(std::ceil(p.height() / kStep)) + 1;
  // Grid corners shifted a little, then every square split into two triangles of their own grey.
  std::vector<double> px(static_cast<std::size_t>((cols + 1) * (rows + 1)));
  std::vector<double> py(px.size());
  auto index = [&](int c, int r) { return static_cast<std::size_t>(r * (cols + 1) + c); };
  for (int r = 0; r <= rows; ++r) {
    for (int c = 0; c <= cols; ++c) {
      const std::uint32_t h = mix(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(r));
      px[index(c, r)] = c * kStep + ((h & 0xFF) / 255.0 - 0.5) * kStep * 0.6;
      py[index(c, r)] = r * kStep + (((h >> 8) & 0xFF) / 255.0 - 0.5) * kStep * 0.6;
    }
  }
  auto triangle = [&](std::size_t a, std::size_t b, std::size_t d, std::uint32_t seed) {
    const double g = 34 + (seed % 26);  // grey level of this facet
    cairo_move_to(cr, px[a], py[a]);
    cairo_line_to(cr, px[b], py[b]);
    cairo_line_to(cr, px[d], py[d]);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, g / 255.0, (g + 2) / 255.0, (g + 5) / 255.0);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);  // closes hairline gaps between neighbours
  };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const std::uint32_t h = mix(static_cast<std::uint32_t>(c + 1000), static_cast<std::uint32_t>(r + 77));
      triangle(index(c, r), index(c + 1, r), index(c, r + 1), h);
      triangle(index(c + 1, r), index(c + 1, r + 1), index(c, r + 1), h >> 8);
    }
  }
}

void promptCard(scene::Bitmap& bitmap) {
  fillSolid(bitmap, 0xFF597C52);
  Paint p(bitmap);
  setColor(p.cr(), 0xFF3C5637);
  cairo_rectangle(p.cr(), 0, 0, 16, p.height());
  cairo_fill(p.cr());
}

}  // namespace

void drawClickCursor(cairo_t* cr, double size) {
  cairo_save(cr);
  cairo_scale(cr, size / 100, size / 100);
  // Short rays round the tip, the click.
  cairo_set_line_width(cr, 4);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_source_rgb(cr, 0, 0, 0);
  constexpr double kTipX = 36;
  constexpr double kTipY = 30;
  for (double a : {-160.0, -120.0, -80.0, 170.0}) {
    const double r = a * kPi / 180;
    cairo_move_to(cr, kTipX + 9 * std::cos(r), kTipY + 9 * std::sin(r));
    cairo_line_to(cr, kTipX + 21 * std::cos(r), kTipY + 21 * std::sin(r));
  }
  cairo_stroke(cr);
  // The arrow, black with a white edge.
  constexpr double kArrow[][2] = {{0, 0}, {0, 50}, {12, 39}, {21, 59}, {29, 55}, {20, 36}, {36, 36}};
  for (const auto& pt : kArrow) cairo_line_to(cr, kTipX + pt[0], kTipY + pt[1]);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void paintPanelArt(ArtTarget& target) {
  gridPaper(target.blank("matPrognoz"), 0xFFFCFCFF, 0xFFD9D6F2, 22, 1);
  {
    scene::Bitmap& bankroll = target.blank("matBankroll");
    gridPaper(bankroll, 0xFFBDE4FA, 0xFF86BFE8, 11, 1);
    Paint p(bankroll);
    cairo_set_source_rgb(p.cr(), 1, 1, 1);
    cairo_set_line_width(p.cr(), 3);
    cairo_rectangle(p.cr(), 1.5, 1.5, p.width() - 3, p.height() - 3);
    cairo_stroke(p.cr());
  }
  target.blank("matNullPNG");  // stays fully transparent
  facetedBackdrop(target.blank("matVoda"));
  promptCard(target.blank("matOCRplane"));
  {
    Paint p(target.blank("matClick"));
    drawClickCursor(p.cr(), p.width());
  }
  for (const char* m : {"matPrognoz", "matBankroll", "matNullPNG", "matVoda", "matOCRplane", "matClick"}) {
    target.done(m);
  }
}

}  // namespace korvex::render::art
