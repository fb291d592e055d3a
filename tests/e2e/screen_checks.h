// Checks of a window's screenshot against the headless twin of the program: colours, and the
// pixels where an object is the front one compared with its texture there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/runtime.h"
#include "x_session.h"

namespace korvex::e2e {

bool near(Rgb a, Rgb b, int tolerance);
Rgb fromArgb(std::uint32_t argb);
// True when `c` is `colour` at 45 % to 100 % strength over black, as antialiased text shows.
bool shadeOf(Rgb c, Rgb colour);
bool greenish(Rgb c);

struct Sample {
  Rgb seen;
  Rgb expected;
};

// Share of samples whose seen colour is within `tolerance` of the expected one.
double agreement(const std::vector<Sample>& samples, int tolerance);

// Where the picture lies in a window's screenshot: window pixels per client unit, and the top-left
// corner of the client area (beside bars when the window's shape is not the client area's).
struct PicturePlace {
  float scale = 1;
  int x0 = 0;
  int y0 = 0;
};

// Screenshot pixels (every second client pixel's worth) where `object` is the front hit-testable
// object of the twin, with the colour its texture has there (a 3 × 3 texel average). `scale`:
// window pixels per client unit.
std::vector<Sample> samplesOf(const scene::Runtime& twin, const Image& image, float scale, const std::string& object);
std::vector<Sample> samplesOf(const scene::Runtime& twin, const Image& image, PicturePlace place,
                              const std::string& object);

// How closely the dark pixels of the screenshot follow the ink of a dark text layer as the twin
// sets it (render::rasterizeTextLayer): the correlation, over the layer's box in the window, of
// the layer's coverage there with the pixels' darkness. Near 1 when the text is set in the same
// font at the same places; far lower for another font, whose letters fall elsewhere. The layer
// must face the camera (its box in the window is then a rectangle).
double inkCorrelation(const scene::Runtime& twin, const Image& image, float scale, const std::string& layer);

}  // namespace korvex::e2e
