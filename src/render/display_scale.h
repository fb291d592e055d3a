// How much larger than its 600 × 400 base the window opens: the user's own choice, the desktop's
// scale (toolkit variables, the X server's Xft.dpi resource) or the display's density, in that
// order. Pure: the window code gathers the inputs and applies the result.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::render {

constexpr float kMinDisplayScale = 1;
constexpr float kMaxDisplayScale = 4;

// Everything the scale may come from; an absent or empty text counts as not set.
struct ScaleSources {
  std::optional<std::string> korvexScale = std::nullopt;    // KORVEX_SCALE
  std::optional<std::string> gdkScale = std::nullopt;       // GDK_SCALE
  std::optional<std::string> qtScaleFactor = std::nullopt;  // QT_SCALE_FACTOR
  std::optional<std::string> xResources =
      std::nullopt;                                // the X server's resource database (RESOURCE_MANAGER)
  std::optional<float> displayDpi = std::nullopt;  // the display's dots per inch as the platform reports
  // True where that figure is the user's scale setting (Windows: 120 dpi at 125 %); false where it
  // is measured from the screen's size (X11), which only counts from 144 dpi up.
  bool dpiIsDesktopSetting = false;
};

struct DisplayScale {
  float factor = 1;                   // kMinDisplayScale..kMaxDisplayScale
  std::string source;                 // what set it, e.g. "Xft.dpi 144"; "default" when nothing did
  std::vector<std::string> problems;  // values that were refused or limited, one sentence each
  bool fromDisplay = false;           // set by the display's DPI, so it follows the window to another display
};

DisplayScale chooseDisplayScale(const ScaleSources& sources);

// The value of the Xft.dpi resource in an X resource database text ("Xft.dpi:\t120"), as written;
// nullopt when the text has no such resource.
std::optional<std::string> xftDpiResource(std::string_view resources);

// A line for standard error naming the scale and its source; empty when the scale is 1.
std::string describeDisplayScale(const DisplayScale& scale);

// The density the art is painted at (scene::Bitmap::density) for a window of `scale`. At density 1
// the pictures already have about 1.45 pixels per window pixel at scale 1 (the views' panels have
// the fewest), so they need more only from a scale of about 1.6 on: scale / 1.45 to the nearest
// quarter, at least 1.
float artDensityFor(float scale);

}  // namespace korvex::render
