/*
 * Measures how well a rendered image matches a twin of the scene it should show. samplesOf maps
 * image pixels over one object back to client coordinates, hit-tests them in the twin and pairs
 * the colour seen with the texture colour expected there; agreement then gives the share of pairs
 * that near accepts. inkCorrelation rasterizes a text layer itself and correlates its coverage
 * with the darkness of the image, so it needs no exact colours. Both rest on the twin being in the
 * state the image was drawn from.
 */
#include "screen_checks.h"

#include <algorithm>
#include <cmath>

#include "render/text_raster.h"
#include "scene/hit_test.h"

namespace korvex::e2e {

bool near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Alpha is dropped, so a premultiplied see-through pixel comes out as if it lay on black.
Rgb fromArgb(std::uint32_t argb) {
  return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
}

// Projects c onto the line from black through colour and accepts it if each channel stays within
// 24 of that line. For colour (200, 100, 0) and c (100, 50, 0), t is 25000 / 50000 = 0.5 and the
// distance is 0. A black colour makes t NaN, which fails the comparisons and yields false.
bool shadeOf(Rgb c, Rgb colour) {
  const double dot = c.r * colour.r + c.g * colour.g + c.b * colour.b;
  const double norm = colour.r * colour.r + colour.g * colour.g + colour.b * colour.b;
  const double t = dot / norm;
  // Near black the shades of all colours lie close together, so the dark end cannot tell them
  // apart.
  if (t < 0.45) return false;
  return std::abs(c.r - t * colour.r) < 24 && std::abs(c.g - t * colour.g) < 24 && std::abs(c.b - t * colour.b) < 24;
}

bool greenish(Rgb c) { return c.g > c.r + 20 && c.g > c.b + 10; }

double agreement(const std::vector<Sample>& samples, int tolerance) {
  // No samples count as no agreement, so a check that found nothing to compare cannot score well.
  if (samples.empty()) return 0;
  const auto good = std::count_if(samples.begin(), samples.end(), [&](const auto& s) { return near(s.seen, s.expected, tolerance); });
  return static_cast<double>(good) / static_cast<double>(samples.size());
}

std::vector<Sample> samplesOf(const scene::Runtime& twin, const Image& image, float scale, const std::string& object) {
  // Takes the picture to start at the image's top left pixel, without bars.
  return samplesOf(twin, image, PicturePlace{scale, 0, 0}, object);
}

std::vector<Sample> samplesOf(const scene::Runtime& twin, const Image& image, PicturePlace place,
                              const std::string& object) {
  const scene::SceneObject& o = twin.scene.at(object);
  const scene::Bitmap& b = twin.scene.texture(o.material).bitmap;
  std::vector<Sample> out;
  // Every second client pixel's worth: as many samples on a large window as at the base size.
  const int step = std::max(2, static_cast<int>(std::lround(2 * place.scale)));
  // Only pixels within the object's projected corners can reach it: the hit test, which places
  // every object of the scene anew, runs there alone (the same grid of samples, a fraction of the
  // work: the window's checks spent most of their time testing pixels far from the object).
  float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
  for (const float lx : {-o.width / 2, o.width / 2}) {
    for (const float ly : {-o.height / 2, o.height / 2}) {
      const scene::Vec2 p = twin.windowPointOf(object, lx, ly);
      left = std::min(left, p.x), right = std::max(right, p.x);
      top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
  }
  // Rounds up to a multiple of step, so the samples fall on the same grid as a walk from pixel 0.
  // With step 3, pixel 13.4 gives 13 - 2 = 11 and then 12.
  const auto firstOnGrid = [step](float pixel) {
    const int from = std::max(0, static_cast<int>(std::floor(pixel)) - 2);
    return (from + step - 1) / step * step;
  };
  const int x0 = firstOnGrid(left * place.scale + static_cast<float>(place.x0));
  const int y0 = firstOnGrid(top * place.scale + static_cast<float>(place.y0));
  const int x1 = std::min(image.width, static_cast<int>(std::ceil(right * place.scale + static_cast<float>(place.x0))) + 2);
  const int y1 = std::min(image.height, static_cast<int>(std::ceil(bottom * place.scale + static_cast<float>(place.y0))) + 2);
  for (int y = y0; y < y1; y += step) {
    for (int x = x0; x < x1; x += step) {
      // The half addresses the pixel's centre; the place's offset comes off before the scale
      // because it is in image pixels.
      const float cx = (static_cast<float>(x - place.x0) + 0.5f) / place.scale;
      const float cy = (static_cast<float>(y - place.y0) + 0.5f) / place.scale;
      const auto hit = scene::hitTest(twin.scene, twin.camera, cx, cy);
      // Drops pixels where the twin's hit test finds nothing or another object.
      if (!hit || hit->object != &o) continue;
      const float u = hit->local.x / o.width + 0.5f;
      const float v = hit->local.y / o.height + 0.5f;
      // Keeps the 3 × 3 block below inside the bitmap, which must therefore measure at least 3
      // texels each way.
      const int tx = std::clamp(static_cast<int>(u * static_cast<float>(b.width)), 1, b.width - 2);
      const int ty = std::clamp(static_cast<int>(v * static_cast<float>(b.height)), 1, b.height - 2);
      int r = 0, g = 0, bl = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const std::uint32_t p = b.pixels[static_cast<std::size_t>((ty + dy) * b.width + tx + dx)];
          r += static_cast<int>((p >> 16) & 0xFF);
          g += static_cast<int>((p >> 8) & 0xFF);
          bl += static_cast<int>(p & 0xFF);
        }
      }
      out.push_back({image.at(x, y), {r / 9, g / 9, bl / 9}});
    }
  }
  return out;
}

// Returns the Pearson correlation, from -1 to 1, of text coverage and image darkness. Dark text on
// a light ground gives positive values, light text on dark negative ones. Columns and rows are
// mapped separately, so the layer has to appear upright and unskewed.
double inkCorrelation(const scene::Runtime& twin, const Image& image, float scale, const std::string& layer) {
  const scene::SceneObject& o = twin.scene.at(layer);
  const scene::Bitmap ink = render::rasterizeTextLayer(o);
  // The corners of the layer in window pixels; texel (0, 0) lies at the first.
  const scene::Vec2 a = twin.windowPointOf(layer, -o.width / 2, -o.height / 2);
  const scene::Vec2 b = twin.windowPointOf(layer, o.width / 2, o.height / 2);
  const float left = std::min(a.x, b.x) * scale, right = std::max(a.x, b.x) * scale;
  const float top = std::min(a.y, b.y) * scale, bottom = std::max(a.y, b.y) * scale;
  const auto texelX = [&](int px) { return (static_cast<float>(px) / scale - a.x) / (b.x - a.x) * static_cast<float>(ink.width); };
  const auto texelY = [&](int py) { return (static_cast<float>(py) / scale - a.y) / (b.y - a.y) * static_cast<float>(ink.height); };
  double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (int y = std::max(0, static_cast<int>(top)); y < std::min(image.height, static_cast<int>(bottom)); ++y) {
    for (int x = std::max(0, static_cast<int>(left)); x < std::min(image.width, static_cast<int>(right)); ++x) {
      // The layer's coverage averaged over the texels under this pixel.
      const int x0 = std::clamp(static_cast<int>(std::floor(std::min(texelX(x), texelX(x + 1)))), 0, ink.width - 1);
      // At least one texel is taken even where a pixel is narrower than a texel, which keeps the
      // divisor of coverage above zero.
      const int x1 = std::clamp(static_cast<int>(std::ceil(std::max(texelX(x), texelX(x + 1)))), x0 + 1, ink.width);
      const int y0 = std::clamp(static_cast<int>(std::floor(std::min(texelY(y), texelY(y + 1)))), 0, ink.height - 1);
      const int y1 = std::clamp(static_cast<int>(std::ceil(std::max(texelY(y), texelY(y + 1)))), y0 + 1, ink.height);
      double alpha = 0;
      for (int ty = y0; ty < y1; ++ty) {
        for (int tx = x0; tx < x1; ++tx) alpha += (ink.pixels[static_cast<std::size_t>(ty * ink.width + tx)] >> 24) & 0xFF;
      }
      const double coverage = alpha / ((x1 - x0) * (y1 - y0) * 255.0);
      const Rgb seen = image.at(x, y);
      const double darkness = 1.0 - (seen.r + seen.g + seen.b) / (3 * 255.0);
      n += 1;
      sx += coverage;
      sy += darkness;
      sxx += coverage * coverage;
      syy += darkness * darkness;
      sxy += coverage * darkness;
    }
  }
  const double varX = n * sxx - sx * sx, varY = n * syy - sy * sy;
  // An even coverage or an evenly coloured area has no variance to correlate, and dividing by it
  // would fail.
  if (n == 0 || varX <= 0 || varY <= 0) return 0;
  return (n * sxy - sx * sy) / std::sqrt(varX * varY);
}

}  // namespace korvex::e2e
