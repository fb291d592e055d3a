// Cairo surfaces and PNG files as screen pictures: for the table guard's tests (a screenshot of a table
// page in Chromium) and its measuring tool.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/rgb_image.h"

namespace korvex::clicker::testing {

// A Cairo image surface (RGB24 or ARGB32) as RGB, alpha dropped.
inline platform::RgbImage rgbOfSurface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  platform::RgbImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint32_t argb = 0;
      std::memcpy(&argb, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
      image.set(x, y,
                {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8),
                 static_cast<std::uint8_t>(argb)});
    }
  }
  return image;
}

// The picture in `path` as RGB (alpha dropped); an empty picture when it cannot be read.
inline platform::RgbImage readPng(const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  platform::RgbImage image;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) image = rgbOfSurface(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace korvex::clicker::testing
