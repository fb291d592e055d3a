// The program's one window with SDL2: a client area of 600 × 400 logical pixels times the desktop's
// scale (display_scale.h), any size the window manager gives afterwards, caption, tool-window style, centred,
// always on top, with an OpenGL 3.3 core context current on the calling thread. It turns OS input into three
// callbacks (left button down, close requested, contents lost) and waits for input without spinning. It knows
// no scene.
#pragma once

#include <SDL.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "render/display_scale.h"
#include "render/draw_plan.h"
#include "scene/clock.h"

namespace korvex::render {

struct WindowSpec {
  std::string title;
  int clientWidth = 600;  // logical pixels
  int clientHeight = 400;
};

// Opening the window failed. `noDisplay` is set when there is no display to open it on at all
// (no X11 or Wayland server), as opposed to a display that refuses a window or a GL context.
class WindowError : public std::runtime_error {
 public:
  WindowError(const std::string& message, bool noDisplay) : std::runtime_error(message), noDisplay_(noDisplay) {}
  bool noDisplay() const { return noDisplay_; }

 private:
  bool noDisplay_;
};

// What the window reports while it handles OS events. Each callback may be empty.
struct WindowInput {
  std::function<void(float windowX, float windowY)> leftButtonDown;  // window coordinates
  std::function<void(float windowX, float windowY)> leftButtonUp;
  std::function<void()> closeRequested;
  std::function<void()> contentsLost;  // exposed or resized: the next frame must be drawn in full
};

class SdlWindow {
 public:
  // Initialises SDL's video, opens and shows the window and makes its GL context current.
  // Throws WindowError when that fails; SDL is shut down again then.
  explicit SdlWindow(const WindowSpec& spec);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Size in window coordinates (what mouse events use) and in drawable pixels (what GL draws).
  int windowWidth() const;
  int windowHeight() const;
  int drawableWidth() const;
  int drawableHeight() const;
  // Where the window and its frame lie on the screen, in screen pixels: left, top, width, height.
  std::array<int, 4> screenArea() const;
  // The scale the window opened at (600 × 400 times it) and where it came from.
  const DisplayScale& displayScale() const { return scale_; }

  // How frames reach the screen. Where the platform can show a part of the back buffer (X11 with
  // GLX_MESA_copy_sub_buffer, as Mesa offers), the back buffer is never swapped, keeps its
  // contents, and only changed rectangles are copied to the screen; elsewhere the whole back
  // buffer is swapped. KORVEX_SWAP_WHOLE=1 in the environment forces swapping (diagnostics).
  Presentation presentation() const { return presentation_; }
  // Called before each frame is drawn: true when the drawable's size changed since the last frame
  // (the frame must then be drawn and shown whole), after GL's buffers have taken the new size.
  bool followSize();
  // Shows `region` (framebuffer pixels, GL orientation) of the back buffer; with SwapWhole the
  // whole back buffer is swapped whatever the region. An empty region shows nothing.
  void present(const PixelRect& region);

  // Handles the events already queued, then, when none of them called a callback, waits for more
  // up to `timeout` (nullopt: without limit). Returns true when some callback was called, false
  // when the time ran out first. Events that call no callback (pointer motion, focus) do not end
  // the wait.
  bool waitForInput(std::optional<scene::Duration> timeout, const WindowInput& input);

 private:
  enum class Subsystem { X11, Windows, Other };
  Subsystem subsystem() const;
  // Chooses the scale from the environment, the desktop and the display, and sizes the window.
  void chooseScale();
  void applyScale();
  // The window moved to another display: a scale that came from the display follows it.
  void followDisplay();
  bool handle(const SDL_Event& event, const WindowInput& input);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Presentation presentation_ = Presentation::SwapWhole;
  int baseWidth_ = 600;
  int baseHeight_ = 400;
  DisplayScale scale_;
  Subsystem system_ = Subsystem::Other;  // the window system the window is on, found once
  int frameWidth_ = -1;  // the drawable's size when the last frame was drawn
  int frameHeight_ = -1;
  struct PartialPresenter;
  std::unique_ptr<PartialPresenter> partial_;
};

}  // namespace korvex::render
