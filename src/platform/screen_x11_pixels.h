// The X11 screen port's pixel conversion, apart so it can be tested on images made in memory: any
// true-colour image XGetImage returns (16, 24 or 32 bits a pixel, either byte order, the channels
// where its masks say) as 8-bit RGB.
#pragma once

#include <X11/Xlib.h>

#include <optional>

#include "platform/rgb_image.h"

namespace korvex::platform {

// nullopt when the image is not true colour (a mask is empty, as with a colour-mapped visual).
std::optional<RgbImage> rgbFromXImage(XImage& image);

}  // namespace korvex::platform
