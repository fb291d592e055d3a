// Draws a scene through its camera with OpenGL 3.3 core (through libepoxy): planes with texture or
// colour materials, text layers, 3D texts' front faces and image planes, with opacity, depth and
// premultiplied-alpha blending. It keeps the GL textures of materials, texts and images and
// uploads them again when their generation or text changes. It opens no window: the caller makes a
// GL context current before constructing it and keeps it current while using it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/draw_plan.h"
#include "scene/camera.h"
#include "scene/scene.h"

namespace korvex::render {

struct RendererStats {
  std::size_t objectsDrawn = 0;
  std::size_t uploads = 0;       // textures uploaded during the last frame
  std::size_t texturesHeld = 0;  // GL textures alive after the last frame
  double redrawnFraction = 0;    // share of the window's pixels redrawn in the last frame
};

class GlRenderer {
 public:
  // Compiles the shaders and makes the quad; throws std::runtime_error when GL refuses.
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Draws the scene over `background` (ARGB) for the window's framebuffer (framebuffer 0) of
  // `drawableWidth` × `drawableHeight` pixels, the camera's client area scaled to fill it. Only
  // the pixels where something changed since the last call are drawn again, and their rectangle
  // is returned (empty when nothing changed).
  //   KeepBackBuffer: the window's back buffer keeps its contents between frames (it is shown
  //     part by part, never swapped): the changed pixels are drawn straight into it.
  //   SwapWhole: the back buffer is swapped and so undefined afterwards: the frame is kept in an
  //     offscreen framebuffer and copied whole into the back buffer each time.
  PixelRect render(const scene::Scene& scene, const scene::Camera& camera, std::uint32_t background,
                   int drawableWidth, int drawableHeight, Presentation presentation);

  // Waits until GL has finished every command given so far (for measurements).
  static void finish();

  // Makes the next render() draw everything.
  void invalidate();

  const RendererStats& stats() const { return stats_; }
  // The GL implementation, for diagnostics ("llvmpipe (LLVM 15.0.6, 256 bits)" and the like).
  static std::string describeContext();

 private:
  struct State;
  struct Target;
  std::unique_ptr<State> state_;
  std::unique_ptr<Target> target_;
  RendererStats stats_;
};

}  // namespace korvex::render
