/*
 * Turns a scene into an ordered draw list and works out when the next frame is due. planFrame
 * filters the objects, has the callback ready their surfaces and sorts the result, while
 * sceneFingerprint condenses the same scene into one number to compare between frames. The wait
 * from FramePacer is meant to go into sleepBeforeWork as frameWait. pictureRect places the picture
 * in a window, and toClientArea inverts that placement for window points. Apart from the pacer's
 * two stored times, nothing here keeps state between calls.
 */
#include "render/draw_plan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <string_view>

#include "scene/transform.h"

namespace korvex::render {
namespace {

using scene::ObjectKind;
using scene::SceneObject;

// Clamps only the finished product: 0.5 under a parent of 0.5 gives 0.25, and 2 under 0.5 gives 1.
float absoluteOpacity(const SceneObject& object) {
  float opacity = 1;
  for (const SceneObject* o = &object; o != nullptr; o = o->parent()) opacity *= o->opacity;
  return std::clamp(opacity, 0.0f, 1.0f);
}

// Whether the object has a surface to draw at all.
bool hasSurface(const scene::Scene& scene, const SceneObject& object) {
  switch (object.kind()) {
    case ObjectKind::Plane: {
      if (object.material.empty()) return false;
      // A texture takes precedence over a colour of the same name, even when its bitmap is empty;
      // sceneFingerprint looks them up in the same order.
      if (const auto* t = scene.findTexture(object.material)) return t->bitmap.width > 0 && t->bitmap.height > 0;
      return scene.findColor(object.material) != nullptr;
    }
    case ObjectKind::TextLayer:
    case ObjectKind::Text3D:
      return !object.text.empty();
    case ObjectKind::ImagePlane: {
      const auto it = scene.images.find(object.bitmap);
      return it != scene.images.end() && it->second.bitmap.width > 0 && it->second.bitmap.height > 0;
    }
  }
  return false;
}

// FNV-1a style mixing: numbers a word at a time, strings byte by byte.
class Fingerprint {
 public:
  void add(std::uint64_t v) {
    h_ ^= v;
    h_ *= 0x100000001b3ULL;
    // Multiplication carries changes only towards higher bits; this folds them back into the lower
    // ones.
    h_ ^= h_ >> 29;
  }
  void add(std::uint32_t v) { add(static_cast<std::uint64_t>(v)); }
  // Hashes the bit pattern, so 0 and -0 count as different, which costs at most a needless redraw.
  void add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
  void add(bool v) { add(static_cast<std::uint64_t>(v ? 1 : 0)); }
  void add(std::string_view s) {
    // The length goes first so that neighbouring strings cannot run together: "ab", "c" differs
    // from "a", "bc".
    add(static_cast<std::uint64_t>(s.size()));
    for (const char c : s) {
      h_ ^= static_cast<unsigned char>(c);
      h_ *= 0x100000001b3ULL;
    }
  }
  void add(scene::Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace

PixelRect unite(const PixelRect& a, const PixelRect& b) {
  // An empty rectangle must not take part in the minimum: the default one at 0, 0 would stretch
  // the union to the origin.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

PixelRect screenBounds(const scene::Mat4& mvp, int width, int height, int margin) {
  return screenBounds(mvp, PixelRect{0, 0, width, height}, margin);
}

// Projects the quad's four corners and takes their bounding box, which holds the whole quad as
// long as each corner has a positive w. Clip x / w of -1 to 1 maps to 0 to width: 0.5 in a width
// of 800 gives 600.
PixelRect screenBounds(const scene::Mat4& mvp, const PixelRect& viewport, int margin) {
  const int width = viewport.x1 - viewport.x0;
  const int height = viewport.y1 - viewport.y0;
  const PixelRect all = viewport;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  for (const auto& [x, y] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
    const scene::Vec4 clip = mvp * scene::Vec4{x, y, 0, 1};
    if (clip.w <= 1e-6f) return all;  // a corner at or behind the eye: clipping makes any shape
    const float sx = (clip.x / clip.w + 1) / 2 * static_cast<float>(width);
    const float sy = (clip.y / clip.w + 1) / 2 * static_cast<float>(height);
    if (!std::isfinite(sx) || !std::isfinite(sy)) return all;
    minX = first ? sx : std::min(minX, sx);
    maxX = first ? sx : std::max(maxX, sx);
    minY = first ? sy : std::min(minY, sy);
    maxY = first ? sy : std::max(maxY, sy);
    first = false;
  }
  // Clamps while still a float, since converting a float beyond the range of int is undefined.
  auto clampTo = [](float v, int hi) { return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(hi))); };
  PixelRect r{viewport.x0 + clampTo(std::floor(minX) - static_cast<float>(margin), width),
              viewport.y0 + clampTo(std::floor(minY) - static_cast<float>(margin), height),
              viewport.x0 + clampTo(std::ceil(maxX) + static_cast<float>(margin), width),
              viewport.y0 + clampTo(std::ceil(maxY) + static_cast<float>(margin), height)};
  // Quads off different sides leave different degenerate rectangles; all zeros makes them compare
  // equal.
  if (r.empty()) return {};
  return r;
}

PixelRect pictureRect(int width, int height, float aspect) {
  // The negated test also catches a NaN aspect.
  if (width <= 0 || height <= 0 || !(aspect > 0)) return {0, 0, std::max(width, 0), std::max(height, 0)};
  // The shape's own side is the one that fills; the other is rounded to whole pixels and centred.
  int w = width;
  int h = height;
  if (static_cast<float>(width) > static_cast<float>(height) * aspect) {
    // For 1000 × 600 and aspect 1.5, 1000 exceeds 900, so w is 900 and the bars are 50 wide. The
    // lower limit of 1 keeps the picture from vanishing, which toClientArea relies on when it
    // divides by its size.
    w = std::clamp(static_cast<int>(std::lround(static_cast<float>(height) * aspect)), 1, width);
  } else {
    h = std::clamp(static_cast<int>(std::lround(static_cast<float>(width) / aspect)), 1, height);
  }
  const int x0 = (width - w) / 2;
  const int y0 = (height - h) / 2;
  return {x0, y0, x0 + w, y0 + h};
}

bool hasTransparentPixels(const scene::Bitmap& bitmap) {
  // Premultiplied ARGB: alpha is the top byte of each word.
  return std::any_of(bitmap.pixels.begin(), bitmap.pixels.end(), [](std::uint32_t p) { return (p >> 24) != 0xFF; });
}

// The two bitmaps must be distinct, because the target is resized before the source is read.
void halveInto(const scene::Bitmap& from, scene::Bitmap& to) {
  const int w = std::max(1, from.width / 2);
  const int h = std::max(1, from.height / 2);
  to.width = w;
  to.height = h;
  to.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (from.width <= 0 || from.height <= 0) {
    std::fill(to.pixels.begin(), to.pixels.end(), 0u);
    return;
  }
  const auto at = [&](int x, int y) {
    return from.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(from.width) + static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < h; ++y) {
    const int y0 = 2 * y;
    // Takes effect only for a source one pixel high, whose single row then counts twice; x1 does
    // the same for a width of 1.
    const int y1 = std::min(y0 + 1, from.height - 1);
    for (int x = 0; x < w; ++x) {
      const int x0 = 2 * x;
      const int x1 = std::min(x0 + 1, from.width - 1);
      const std::uint32_t p[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
      std::uint32_t mean = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        // Channels 1, 1, 0, 0 sum to 4 with this and give 1. Four times 255 gives 1022 / 4 = 255,
        // so nothing spills into the next channel.
        std::uint32_t sum = 2;  // rounds to the nearest
        for (std::uint32_t v : p) sum += (v >> shift) & 0xFFu;
        mean |= (sum / 4) << shift;
      }
      to.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = mean;
    }
  }
}

std::vector<DrawItem> planFrame(const scene::Scene& scene, const scene::Camera& camera,
                                const PrepareSurface& prepare) {
  const scene::Mat4 view = camera.view();
  std::vector<DrawItem> opaque;
  std::vector<DrawItem> seeThrough;
  for (const auto& owned : scene.objects()) {
    const SceneObject& object = *owned;
    if (!scene::isShown(object) || !hasSurface(scene, object)) continue;
    DrawItem item;
    // The item borrows the object, so the plan is valid only while the scene keeps it.
    item.object = &object;
    item.opacity = absoluteOpacity(object);
    // Leaves before prepare, so no surface is readied for an object that cannot be seen.
    if (item.opacity <= 0) continue;
    const std::optional<bool> surfaceHasAlpha = prepare(object);
    if (!surfaceHasAlpha) continue;
    const scene::Mat4 world = scene::worldMatrix(object);
    // The size goes into the matrix: a width of 200 takes the unit quad's ±0.5 to ±100 before the
    // world matrix applies.
    item.model = world * scene::scaling({object.width, object.height, 1});
    // Eye space looks down -z, so the distance in front of the camera is -z.
    item.eyeDepth = -scene::transformPoint(view * world, {0, 0, 0}).z;
    item.seeThrough = item.opacity < 1 || *surfaceHasAlpha;
    (item.seeThrough ? seeThrough : opaque).push_back(item);
  }
  // Must be stable: std::sort could exchange overlapping layers of equal depth.
  std::stable_sort(seeThrough.begin(), seeThrough.end(),
                   [](const DrawItem& a, const DrawItem& b) { return a.eyeDepth > b.eyeDepth; });
  opaque.insert(opaque.end(), seeThrough.begin(), seeThrough.end());
  return opaque;
}

// Whatever newly affects drawing must be added here, or a change to it leaves the fingerprint
// equal. The order of objects counts too, since each value is mixed into the running hash.
std::uint64_t sceneFingerprint(const scene::Scene& scene, const scene::Camera& camera) {
  Fingerprint f;
  f.add(camera.fovYDegrees);
  f.add(camera.nearPlane);
  f.add(camera.farPlane);
  f.add(camera.distance);
  f.add(camera.armRotationX);
  f.add(camera.viewportWidth);
  f.add(camera.viewportHeight);
  for (const auto& owned : scene.objects()) {
    const SceneObject& o = *owned;
    // Added before the skip, so that hiding or showing an object changes the result.
    f.add(o.visible);
    if (!o.visible) continue;  // a hidden object's children are hidden too; nothing else matters
    f.add(o.position);
    f.add(o.scale);
    f.add(o.rotationAngle);
    f.add(o.width);
    f.add(o.height);
    f.add(o.opacity);
    f.add(o.writesDepth);
    f.add(std::string_view(o.material));
    if (const auto* t = scene.findTexture(o.material)) {
      // The generation stands for the pixels, so an edit to a bitmap shows up here only if its
      // generation changes.
      f.add(t->generation);
    } else if (const auto* c = scene.findColor(o.material)) {
      f.add(c->argb);
    }
    f.add(std::string_view(o.text));
    f.add(std::string_view(o.look.fontFamily));
    f.add(o.look.fontSize);
    f.add(o.look.bold);
    f.add(o.look.color);
    f.add(o.look.resolution);
    f.add(o.look.twoSided);
    f.add(static_cast<std::uint32_t>(o.look.align));
    f.add(o.look.middle);
    f.add(std::string_view(o.bitmap));
    if (const auto it = scene.images.find(o.bitmap); it != scene.images.end()) f.add(it->second.generation);
  }
  return f.value();
}

scene::Duration FramePacer::waitBeforeFrame(scene::Duration now) const {
  if (!lastFrame_) return scene::Duration::zero();
  const bool active = lastInput_ && now - *lastInput_ < kActiveSpan;
  // Input since the last frame: show its effect at once.
  if (lastInput_ && *lastInput_ >= *lastFrame_) return scene::Duration::zero();
  // With the last frame at 100 ms and now at 120 ms, the calm interval gives 150 - 120 = 30 ms;
  // the active one was due at 115 and gives zero.
  const scene::Duration due = *lastFrame_ + (active ? kActive : kCalm);
  return due > now ? due - now : scene::Duration::zero();
}

std::optional<scene::Duration> sleepBeforeWork(scene::Duration now, std::optional<scene::Duration> timerTick,
                                               std::optional<scene::Duration> animationStep,
                                               scene::Duration frameWait) {
  std::optional<scene::Duration> next = timerTick;
  if (animationStep) {
    // timerTick and animationStep are points in time, frameWait is a span. At 1000 ms, a step at
    // 1016 with a wait of 50 moves to 1050; a tick at 1030 still comes first and gives a sleep of
    // 30.
    const scene::Duration step = std::max(*animationStep, now + frameWait);
    next = next ? std::min(*next, step) : step;
  }
  if (!next) return std::nullopt;
  // A tick already past gives zero, not a negative sleep.
  return std::max(scene::Duration::zero(), *next - now);
}

scene::Vec2 toClientArea(float windowX, float windowY, int windowWidth, int windowHeight,
                         const scene::Camera& camera) {
  if (windowWidth <= 0 || windowHeight <= 0) return {windowX, windowY};
  const PixelRect picture =
      pictureRect(windowWidth, windowHeight, camera.viewportWidth / camera.viewportHeight);
  // In a 1000 × 600 window with a 600 × 400 camera the picture spans x 50 to 950: x 500 gives 450
  // * 600 / 900 = 300, and x 20 on the left bar gives -20.
  return {(windowX - static_cast<float>(picture.x0)) * camera.viewportWidth /
              static_cast<float>(picture.x1 - picture.x0),
          (windowY - static_cast<float>(picture.y0)) * camera.viewportHeight /
              static_cast<float>(picture.y1 - picture.y0)};
}

}  // namespace korvex::render
