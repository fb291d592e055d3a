// The felt betting table (matTableRoulette), the 37 number cells cut from it (mat0..mat36), and
// the close-up of a casino number grid with a red dot (matNowClick and the clicker's prompts).
//
// The table's cells sit where the layout puts the cell planes on the panel: a cell's centre is
// the panel fraction of its plane mapped onto the 1102 × 383 bitmap.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/tables.h"
#include "render/art_draw.h"

namespace korvex::render::art {

namespace {

constexpr int kTableW = 1102;
constexpr int kTableH = 383;

// Where the cell planes lie on the table picture, read from the layout: a child of the 1 × 1 panel
// is placed in fractions of it, so its centre and its Width·Scale × Height·Scale map straight onto
// the bitmap.
struct CellRect {
  double cx, cy, w, h;
};

CellRect cellRect(const scene::SceneObject& plane) {
  return {(0.5 + plane.position.x) * kTableW, (0.5 + plane.position.y) * kTableH,
          static_cast<double>(plane.width) * plane.scale.x * kTableW,
          static_cast<double>(plane.height) * plane.scale.y * kTableH};
}

struct TableGeometry {
  std::array<CellRect, 37> cells;
  double left, right, top, bottom;  // the grid of 1..36
  double pitchX, pitchY;
};

TableGeometry tableGeometry(const scene::Scene& scene) {
  TableGeometry g{};
  for (int n = 0; n <= 36; ++n) g.cells[static_cast<std::size_t>(n)] = cellRect(scene.at("pln" + std::to_string(n)));
  const CellRect& first = g.cells[3];  // top-left of the grid
  const CellRect& last = g.cells[34];  // bottom-right
  g.pitchX = (last.cx - first.cx) / 11;
  g.pitchY = (last.cy - first.cy) / 2;
  g.left = first.cx - g.pitchX / 2;
  g.right = last.cx + g.pitchX / 2;
  g.top = first.cy - g.pitchY / 2;
  g.bottom = last.cy + g.pitchY / 2;
  return g;
}

constexpr std::uint32_t kFelt = 0xFF0B7A35;
constexpr std::uint32_t kCellRed = 0xFFD01C1F;
constexpr std::uint32_t kCellBlack = 0xFF141414;
constexpr std::uint32_t kZeroGreen = 0xFF22A447;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

bool isRed(int n) { return std::find(num_red.begin(), num_red.end(), n) != num_red.end(); }

// Column 0..11 and row 0 (top) ..2 (bottom) of number n (1..36).
int columnOf(int n) { return (n - 1) / 3; }
int rowOf(int n) { return 2 - (n - 1) % 3; }

void feltBackground(cairo_t* cr, double w, double h) {
  cairo_pattern_t* g = cairo_pattern_create_radial(w / 2, h / 2, 0, w / 2, h / 2, std::max(w, h) * 0.7);
  addStop(g, 0, shade(kFelt, 1.12));
  addStop(g, 1, shade(kFelt, 0.72));
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// A number in white on its red or black ellipse, the number turned to read upwards.
void numberOnEllipse(cairo_t* cr, int n, double cx, double cy, double ew, double eh, double fontSize,
                     std::uint32_t colour) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_scale(cr, ew / 2, eh / 2);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  cairo_restore(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(cx - ew / 2, 0, cx + ew / 2, 0);
  addStop(g, 0, shade(colour, 1.25));
  addStop(g, 1, shade(colour, 0.8));
  cairo_set_source(cr, g);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(g);
  setColor(cr, 0x60FFFFFF);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, -kPi / 2);
  drawText(cr, std::to_string(n), {.size = fontSize, .bold = true, .argb = kWhite}, 0, 0);
  cairo_restore(cr);
}

void paintTable(scene::Bitmap& bitmap, const TableGeometry& g) {
  Paint p(bitmap);
  cairo_t* cr = p.cr();
  feltBackground(cr, p.width(), p.height());

  // The zero cell: a tall green ellipse with its white "0", pointed towards the left edge.
  const CellRect& zero = g.cells[0];
  const double zeroLeft = zero.cx - zero.w / 2 + 4;
  cairo_move_to(cr, g.left, g.top);
  cairo_line_to(cr, zeroLeft, g.top + 40);
  cairo_line_to(cr, zeroLeft, g.bottom - 40);
  cairo_line_to(cr, g.left, g.bottom);
  setColor(cr, kWhite);
  cairo_set_line_width(cr, 2.5);
  cairo_stroke(cr);
  numberOnEllipse(cr, 0, zero.cx + 2, zero.cy, 52, 200, 40, kZeroGreen);

  // The grid: the outer frame and the lines between cells.
  setColor(cr, kWhite);
  cairo_set_line_width(cr, 2.5);
  cairo_rectangle(cr, g.left, g.top, g.right - g.left, g.bottom - g.top);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2);
  for (int c = 1; c < 12; ++c) {
    const double x = g.left + c * g.pitchX;
    cairo_move_to(cr, x, g.top);
    cairo_line_to(cr, x, g.bottom);
  }
  for (int r = 1; r < 3; ++r) {
    const double y = g.top + r * g.pitchY;
    cairo_move_to(cr, g.left, y);
    cairo_line_to(cr, g.right, y);
  }
  cairo_stroke(cr);

  for (int n = 1; n <= 36; ++n) {
    const CellRect& c = g.cells[static_cast<std::size_t>(n)];
    numberOnEllipse(cr, n, c.cx, c.cy, 56, 94, 36, isRed(n) ? kCellRed : kCellBlack);
  }
}

}  // namespace

void drawTableCloseup(cairo_t* cr, double w, double h, double gx, double gy, double cell) {
  const double cellH = cell * 1.25;
  const double ox = w / 2 - gx * cell;  // pixel position of the grid's left edge
  const double oy = h / 2 - gy * cellH;
  feltBackground(cr, w, h);
  // The zero column to the left of the grid.
  setColor(cr, shade(kZeroGreen, 0.9));
  cairo_rectangle(cr, ox - cell * 1.1, oy, cell * 1.1, cellH * 3);
  cairo_fill(cr);
  drawText(cr, "0", {.size = cell * 0.5, .bold = true, .argb = kWhite}, ox - cell * 0.55, oy + cellH * 1.5);
  for (int n = 1; n <= 36; ++n) {
    const double x = ox + columnOf(n) * cell;
    const double y = oy + rowOf(n) * cellH;
    if (x > w || y > h || x + cell < 0 || y + cellH < 0) continue;
    cairo_save(cr);
    cairo_translate(cr, x + cell / 2, y + cellH / 2);
    cairo_scale(cr, cell * 0.36, cellH * 0.3);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
    setColor(cr, isRed(n) ? kCellRed : kCellBlack);
    cairo_fill(cr);
    drawText(cr, std::to_string(n), {.size = cell * 0.36, .bold = true, .argb = kWhite}, x + cell / 2,
             y + cellH / 2);
  }
  setColor(cr, 0xE0FFFFFF);
  cairo_set_line_width(cr, std::max(1.0, cell / 22));
  for (int c = 0; c <= 12; ++c) {
    cairo_move_to(cr, ox + c * cell, oy);
    cairo_line_to(cr, ox + c * cell, oy + 3 * cellH);
  }
  for (int r = 0; r <= 3; ++r) {
    cairo_move_to(cr, ox - cell * 1.1, oy + r * cellH);
    cairo_line_to(cr, ox + 12 * cell, oy + r * cellH);
  }
  cairo_stroke(cr);
  // The red dot where the user is to click.
  const double r = std::max(4.0, cell * 0.2);
  cairo_arc(cr, w / 2, h / 2, r, 0, 2 * kPi);
  setColor(cr, 0xFFFF1010);
  cairo_fill_preserve(cr);
  setColor(cr, kWhite);
  cairo_set_line_width(cr, std::max(1.5, r / 3));
  cairo_stroke(cr);
}

void paintTableArt(ArtTarget& target) {
  const TableGeometry g = tableGeometry(target.scene());
  scene::Bitmap& table = target.blank("matTableRoulette");
  paintTable(table, g);
  target.done("matTableRoulette");

  // Each cell is the piece of the table under its plane, brought to the cell bitmap's size.
  for (int n = 0; n <= 36; ++n) {
    const std::string name = "mat" + std::to_string(n);
    const CellRect& c = g.cells[static_cast<std::size_t>(n)];
    const scene::Bitmap& cell = target.bitmap(name);
    target.assign(name, cutScaled(table, c.cx - c.w / 2, c.cy - c.h / 2, c.w, c.h, cell));
  }

  // The prompt picture at start: the grid's top-left corner, the first point of a calibration.
  {
    scene::Bitmap& close = target.blank("matNowClick");
    Paint p(close);
    drawTableCloseup(p.cr(), p.width(), p.height(), 0, 0, 30);
  }
  target.done("matNowClick");
}

}  // namespace korvex::render::art
