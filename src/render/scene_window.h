// A scene runtime shown in the SDL window: draws a frame whenever the scene's drawing state
// changed, turns left clicks into clicks on the scene (window points converted to the 600 × 400
// client area) and closes on the window's close button. It installs itself as the event loop's
// idle wait, so handlers that yield keep the window drawn and clickable, and it never spins: idle,
// it sleeps in the OS until input or the loop's next timer tick or animation step.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "render/draw_plan.h"
#include "render/gl_renderer.h"
#include "render/window_sdl.h"
#include "scene/runtime.h"

namespace korvex::render {

// The window's background colour, dark sea green.
constexpr std::uint32_t kBackground = 0xFF8FBC8F;

struct FrameRecord {
  scene::Duration at;     // loop clock time when the frame started
  scene::Duration spent;  // drawing and presenting it
};

class SceneWindow {
 public:
  // Opens the window (throws WindowError) and installs the idle wait on runtime.loop.
  SceneWindow(scene::Runtime& runtime, const WindowSpec& spec);
  ~SceneWindow();  // removes the idle wait
  SceneWindow(const SceneWindow&) = delete;
  SceneWindow& operator=(const SceneWindow&) = delete;

  // Draws and presents a frame when the scene changed since the last one or the window lost its
  // contents, unless the frame pacer holds it back for a moment; returns whether it drew.
  bool drawIfChanged();

  // Runs the event loop until the window manager closes the window: due work, then a frame when
  // something changed, then a wait for input no longer than the time until the loop's next work.
  // A close runs the loop's close handler at once (scene::EventLoop::requestClose), wherever the
  // program waits; a handler's wait then throws scene::LoopClosed to the caller of the handler.
  void runUntilClosed();

  const std::vector<FrameRecord>& frames() const { return frames_; }
  // Draws and shows the whole scene `count` times, each finished before the next; returns how
  // long each took (for measurements: the cost of a frame where everything changed).
  std::vector<scene::Duration> timeFullFrames(int count);
  const GlRenderer& renderer() const { return *renderer_; }
  SdlWindow& window() { return *window_; }

 private:
  bool waitForInput(std::optional<scene::Duration> timeout);
  std::optional<scene::Duration> timeUntilWork() const;

  scene::Runtime& runtime_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<GlRenderer> renderer_;
  WindowInput input_;
  std::optional<std::uint64_t> drawnFingerprint_;  // nullopt: nothing drawn yet
  bool contentsLost_ = false;                       // the screen must be shown whole again
  bool framePending_ = false;                       // a possible change waits for the pacer
  FramePacer pacer_;
  std::vector<FrameRecord> frames_;
};

}  // namespace korvex::render
