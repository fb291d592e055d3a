// What a frame draws and in which order, without any GL: the shown objects with their model
// matrices and absolute opacity, opaque ones first, then the see-through ones from back to front;
// a fingerprint of everything drawing depends on, so the window redraws only when it changed; and
// the mapping of window points to the scene's 600 × 400 client area.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <functional>
#include <vector>

#include "scene/camera.h"
#include "scene/clock.h"
#include "scene/materials.h"
#include "scene/scene.h"

namespace korvex::render {

struct DrawItem {
  const scene::SceneObject* object = nullptr;
  scene::Mat4 model;  // world matrix × the object's width and height: maps the unit quad
  float opacity = 1;  // the object's opacity times its ancestors'
  bool seeThrough = false;
  float eyeDepth = 0;  // distance of the object's centre along the view axis
};

// Gets an object's surface ready for this frame (the renderer uploads what changed) and tells
// whether it has any pixel that is not fully opaque (text layers, 3D texts, art with transparent
// parts, colours with alpha); nullopt when the object turns out to have nothing to draw.
using PrepareSurface = std::function<std::optional<bool>(const scene::SceneObject&)>;

// The shown objects (the object and its ancestors visible, absolute opacity above 0) that have
// something to draw: opaque ones in creation order, then see-through ones (opacity below 1 or a
// surface with alpha) sorted from the farthest to the nearest; ties keep creation order.
// `prepare` is called exactly once for every such object, whatever its opacity, so each item of
// the plan has its surface ready.
std::vector<DrawItem> planFrame(const scene::Scene& scene, const scene::Camera& camera,
                                const PrepareSurface& prepare);

// How a window shows frames: part by part from a back buffer that keeps its contents, or by
// swapping the whole back buffer, after which its contents are undefined.
enum class Presentation { KeepBackBuffer, SwapWhole };

// A rectangle of framebuffer pixels, x0 ≤ x < x1 and y0 ≤ y < y1, in GL's orientation (y up).
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  bool intersects(const PixelRect& o) const {
    return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool operator==(const PixelRect&) const = default;
};
PixelRect unite(const PixelRect& a, const PixelRect& b);

// The pixels of a `width` × `height` framebuffer that the unit quad under `mvp` (clip-space
// matrix) may touch, widened by `margin` pixels for filtering and clipped to the framebuffer.
// A quad reaching behind the camera counts as covering everything; one outside gives an empty rect.
PixelRect screenBounds(const scene::Mat4& mvp, int width, int height, int margin = 2);
// The same for a picture drawn into the part `viewport` of a framebuffer (clip space maps onto
// that rectangle); clipped to the viewport.
PixelRect screenBounds(const scene::Mat4& mvp, const PixelRect& viewport, int margin = 2);

// The part of a `width` × `height` window or framebuffer that the picture fills: the largest
// rectangle of the client area's shape (`aspect` = its width / height), centred, the rest left to
// bars of background. Whole pixels; y from the bottom (GL) or the top alike, as it is centred.
PixelRect pictureRect(int width, int height, float aspect);

// True when some pixel of the bitmap is not fully opaque.
bool hasTransparentPixels(const scene::Bitmap& bitmap);

// The next level of a texture's mipmap chain: half the size each way (at least 1), each pixel the
// mean of the 2 × 2 pixels under it (of what lies inside the bitmap at an odd edge). Premultiplied
// colours average channel by channel. Made on the CPU: Mesa's software rasterizer builds mipmaps
// with a drawing pass whose shaders it must first compile, which cost more than half of the
// first frame.
void halveInto(const scene::Bitmap& from, scene::Bitmap& to);

// A fingerprint of the drawing state: every object's pose, size, visibility, opacity, depth
// writing, material, text and look, every texture's and stored image's generation, every colour
// material's colour and the camera. Equal fingerprints mean the same picture.
std::uint64_t sceneFingerprint(const scene::Scene& scene, const scene::Camera& camera);

// How often frames may be drawn: at most one per `active` interval while the user acts (input
// within the last `activeSpan`), one per `calm` interval otherwise, so ambient motion (the
// drifting mascot) costs fewer frames. The first frame and frames after input come at once.
class FramePacer {
 public:
  static constexpr scene::Duration kActive = std::chrono::milliseconds(15);
  static constexpr scene::Duration kCalm = std::chrono::milliseconds(50);
  static constexpr scene::Duration kActiveSpan = std::chrono::seconds(2);

  void noteInput(scene::Duration now) { lastInput_ = now; }
  void noteFrame(scene::Duration now) { lastFrame_ = now; }
  // Zero when a frame may be drawn at `now`; otherwise how long until one may.
  scene::Duration waitBeforeFrame(scene::Duration now) const;

 private:
  std::optional<scene::Duration> lastInput_;
  std::optional<scene::Duration> lastFrame_;
};

// How long a window's loop may sleep at `now` before it has work: until the next timer tick, or
// the next animation step but no sooner than `frameWait` from now (the pacer's wait before a frame
// may be drawn). Animated values are computed from the time, not from the count of steps, and
// are seen only in frames, so stepping sooner is wasted: a drifting mascot would wake the program
// three times for every frame it shows. Nullopt when only outside input can bring work.
std::optional<scene::Duration> sleepBeforeWork(scene::Duration now, std::optional<scene::Duration> timerTick,
                                               std::optional<scene::Duration> animationStep,
                                               scene::Duration frameWait);

// A window point (in the window's own coordinates, as mouse events report them) converted to the
// client area the scene's camera works in, for a window currently `windowWidth` × `windowHeight`
// showing the picture in its pictureRect. Points on the bars fall outside the client area.
scene::Vec2 toClientArea(float windowX, float windowY, int windowWidth, int windowHeight,
                         const scene::Camera& camera);

}  // namespace korvex::render
