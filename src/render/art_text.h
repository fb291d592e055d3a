// Text with Pango on a Cairo context, shared by the canvas, the text rasterizer and the art: one
// line (or the lines of its line breaks where asked), grey antialiasing, unhinted metrics (the same
// pixels on every machine with the same fonts).
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string_view>

namespace korvex::render {

// Sets up a fresh layout for one-line text: no wrapping, no paragraph breaks, stable metrics.
void configureTextLayout(PangoLayout* layout);

// Characters of `utf8` that no installed font has (Pango would show them as hex boxes): 0 when the
// font fallback finds a face for every character. `family` empty: the canvas's default face.
int unknownGlyphs(std::string_view utf8, std::string_view family = {});

// The source colour of `cr` from an ARGB word.
void setSourceArgb(cairo_t* cr, std::uint32_t argb);

namespace art {

struct TextStyle {
  double size = 12;  // pixels
  bool bold = false;
  std::uint32_t argb = 0xFFFFFFFF;
  std::string_view family = {};  // empty: the default face
  bool lineBreaks = false;        // true: each line break ("\n", "\r\n") starts a new line
  double wrapWidth = 0;           // with line breaks, > 0: a longer line goes on below, at a word if it can
};

enum class Align { Start, Centre, End };

struct TextSize {
  double width = 0;   // logical width
  double height = 0;  // logical height (one line)
};

TextSize measureText(cairo_t* cr, std::string_view utf8, const TextStyle& style);

// Text placed against the point (x, y): Start puts the logical box's left (top) edge there, Centre
// its middle, End its right (bottom) edge, horizontally and vertically. One line, unless the style
// honours line breaks; then the lines are set flush to the same side as the box.
void drawText(cairo_t* cr, std::string_view utf8, const TextStyle& style, double x, double y,
              Align horizontal = Align::Centre, Align vertical = Align::Centre);

}  // namespace art
}  // namespace korvex::render
