// The program's one window with SDL2: a fixed client area (600 × 400 logical pixels, scaled up on
// high-DPI screens), caption, tool-window style, centred, always on top, with an OpenGL 3.3 core
// context current on the calling thread. It turns OS input into three callbacks (left button down,
// close requested, contents lost) and waits for input without spinning. It knows no scene.
#pragma once

#include <SDL.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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

  // How frames reach the screen. Where the platform can show a part of the back buffer (X11 with
  // GLX_MESA_copy_sub_buffer, as Mesa offers), the back buffer is never swapped, keeps its
  // contents, and only changed rectangles are copied to the screen; elsewhere the whole back
  // buffer is swapped. KORVEX_SWAP_WHOLE=1 in the environment forces swapping (diagnostics).
  Presentation presentation() const { return presentation_; }
  // Shows `region` (framebuffer pixels, GL orientation) of the back buffer; with SwapWhole the
  // whole back buffer is swapped whatever the region. An empty region shows nothing.
  void present(const PixelRect& region);

  // Handles the events already queued, then, when none of them called a callback, waits for more
  // up to `timeout` (nullopt: without limit). Returns true when some callback was called, false
  // when the time ran out first. Events that call no callback (pointer motion, focus) do not end
  // the wait.
  bool waitForInput(std::optional<scene::Duration> timeout, const WindowInput& input);

 private:
  // Waits until a size asked for has reached the window, and lets GL see it.
  void awaitResize();
  bool handle(const SDL_Event& event, const WindowInput& input);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Presentation presentation_ = Presentation::SwapWhole;
  struct PartialPresenter;
  std::unique_ptr<PartialPresenter> partial_;
};

}  // namespace korvex::render
