// A 2D canvas on a scene bitmap (Cairo and Pango): text filled into a rectangle on one line, lines
// and ellipse outlines with a stroke thickness. It draws pixels only; it knows nothing of views.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "scene/materials.h"

namespace korvex::render {

struct RectF {
  float left, top, right, bottom;  // units of the bitmap (its pixels at density 1), y downwards
};
struct PointF {
  float x, y;
};

class Canvas {
 public:
  // Draws on `target`, which must outlive the canvas. Nothing shows until endScene().
  explicit Canvas(scene::Bitmap& target);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void beginScene();
  void endScene();  // flushes the drawing into the bitmap

  void setFill(std::uint32_t argb);  // colour of text
  void setFontSize(float pixels);
  void setFontFamily(std::string_view family);  // empty: the default face
  void setBold(bool bold);

  // Text on one line, no wrap, aligned to the rectangle's left and top, clipped to it.
  void fillText(const RectF& box, std::string_view utf8);
  // A straight line with flat caps.
  void drawLine(PointF from, PointF to, float thickness, std::uint32_t argb);
  // The outline of the ellipse inscribed in `box`.
  void drawEllipse(const RectF& box, float thickness, std::uint32_t argb);
  // Fills a rectangle (for the art).
  void fillRect(const RectF& box, std::uint32_t argb);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace korvex::render
