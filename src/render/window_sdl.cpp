#include "render/window_sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <epoxy/glx.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

namespace korvex::render {
namespace {

using Clock = std::chrono::steady_clock;

// True when the environment names no display server SDL could open a window on.
bool noDisplayServer() {
#if defined(__linux__) || defined(__FreeBSD__)
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
  };
  return !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER");
#else
  return false;
#endif
}

// The factor that brings 600 × 400 logical pixels to a comfortable size on this display when the
// platform itself does not scale windows: 1 on ordinary screens, 1.5, 2, … on dense ones.
float densityScale(int display) {
  float dpi = 0;
  if (SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0 || !(dpi > 0)) return 1;
  if (dpi < 144) return 1;
  return std::clamp(std::round(dpi / 96.0f * 2) / 2, 1.0f, 4.0f);
}

int timeoutMilliseconds(scene::Duration timeout) {
  // Round up so a wait never ends just before its deadline and gets repeated with 0 ms.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000));
}

}  // namespace

// Shows parts of the back buffer on X11 through GLX_MESA_copy_sub_buffer.
struct SdlWindow::PartialPresenter {
#if defined(SDL_VIDEO_DRIVER_X11)
  Display* display = nullptr;
  GLXDrawable drawable = 0;

  static std::unique_ptr<PartialPresenter> find(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return nullptr;
    Display* display = glXGetCurrentDisplay();  // null when SDL made an EGL context
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (display == nullptr || drawable == 0) return nullptr;
    if (!epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer")) return nullptr;
    auto p = std::make_unique<PartialPresenter>();
    p->display = display;
    p->drawable = drawable;
    return p;
  }
  void show(const PixelRect& r) const {
    glXCopySubBufferMESA(display, drawable, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  }
#else
  static std::unique_ptr<PartialPresenter> find(SDL_Window*) { return nullptr; }
  void show(const PixelRect&) const {}
#endif
};

SdlWindow::SdlWindow(const WindowSpec& spec) {
  if (noDisplayServer()) {
    throw WindowError("no display: neither DISPLAY nor WAYLAND_DISPLAY is set", true);
  }
  // Mesa's software rasterizer (llvmpipe) hands each frame to worker threads. Our frames are a
  // 600 × 400 window, mostly a small changed rectangle, where waking and joining the workers costs
  // more than it saves: rasterize on the drawing thread unless the user chose otherwise. Other
  // GL drivers ignore the variable.
  SDL_setenv("LP_NUM_THREADS", "0", 0);
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the first click on the window counts
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw WindowError(std::string("no display: SDL cannot start its video (") + SDL_GetError() + ")", true);
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_ALWAYS_ON_TOP |
                       SDL_WINDOW_UTILITY | SDL_WINDOW_SHOWN;
  window_ = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, spec.clientWidth,
                             spec.clientHeight, flags);
  if (window_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_Quit();
    throw WindowError("the display refuses the window: " + error, false);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw WindowError("no OpenGL 3.3 core context: " + error, false);
  }
  SDL_GL_MakeCurrent(window_, context_);
  // Adaptive vsync where offered, else vsync, else none (Xvfb): frames are paced by the scene's
  // animation steps anyway.
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);

  // Where the platform does not scale windows itself (drawable = window size), enlarge the window
  // on dense screens and centre it again; the scene keeps its 600 × 400 client area.
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  if (dw == w && dh == h) {
    const float scale = densityScale(SDL_GetWindowDisplayIndex(window_));
    if (scale > 1) {
      SDL_SetWindowSize(window_, static_cast<int>(std::lround(static_cast<float>(spec.clientWidth) * scale)),
                        static_cast<int>(std::lround(static_cast<float>(spec.clientHeight) * scale)));
      SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
      awaitResize();
    }
  }
  SDL_SetWindowResizable(window_, SDL_FALSE);

  const char* forceSwap = std::getenv("KORVEX_SWAP_WHOLE");
  if (forceSwap == nullptr || std::string(forceSwap) != "1") partial_ = PartialPresenter::find(window_);
  presentation_ = partial_ ? Presentation::KeepBackBuffer : Presentation::SwapWhole;
}

void SdlWindow::awaitResize() {
  // The X server applies a new size later, and Mesa's software rasterizer sizes the image it shows
  // frames from only when a whole frame is swapped: copying a part of the new size from the old
  // image raises an X error (BadValue in X_ShmPutImage) and ends the program. So wait for the
  // server's answer, then swap once before any part is shown.
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  SDL_Event event;
  while (Clock::now() < deadline) {
    bool resized = false;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
          event.window.data1 == w && event.window.data2 == h) {
        resized = true;
      }
    }
    if (resized) break;
    SDL_Delay(5);
  }
  SDL_GL_SwapWindow(window_);
}

SdlWindow::~SdlWindow() {
  partial_.reset();
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

int SdlWindow::windowWidth() const {
  int w = 0;
  SDL_GetWindowSize(window_, &w, nullptr);
  return w;
}
int SdlWindow::windowHeight() const {
  int h = 0;
  SDL_GetWindowSize(window_, nullptr, &h);
  return h;
}
int SdlWindow::drawableWidth() const {
  int w = 0;
  SDL_GL_GetDrawableSize(window_, &w, nullptr);
  return w;
}
int SdlWindow::drawableHeight() const {
  int h = 0;
  SDL_GL_GetDrawableSize(window_, nullptr, &h);
  return h;
}

void SdlWindow::present(const PixelRect& region) {
  if (partial_) {
    if (!region.empty()) partial_->show(region);
    return;
  }
  SDL_GL_SwapWindow(window_);
}

bool SdlWindow::handle(const SDL_Event& event, const WindowInput& input) {
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) return false;
      if (!input.leftButtonDown) return false;
      input.leftButtonDown(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      return true;
    case SDL_MOUSEBUTTONUP:
      if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) return false;
      if (!input.leftButtonUp) return false;
      input.leftButtonUp(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      return true;
    case SDL_QUIT:
      if (!input.closeRequested) return false;
      input.closeRequested();
      return true;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          if (!input.closeRequested) return false;
          input.closeRequested();
          return true;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          if (!input.contentsLost) return false;
          input.contentsLost();
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

bool SdlWindow::waitForInput(std::optional<scene::Duration> timeout, const WindowInput& input) {
  bool called = false;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) called = handle(event, input) || called;
  if (called) return true;

  const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
  while (true) {
    int got = 0;
    if (!deadline) {
      got = SDL_WaitEvent(&event);
    } else {
      const auto left = *deadline - Clock::now();
      if (left <= Clock::duration::zero()) return false;
      got = SDL_WaitEventTimeout(&event, timeoutMilliseconds(left));
    }
    if (got == 0) {
      if (!deadline) return false;  // SDL_WaitEvent failed: let the caller carry on
      if (Clock::now() >= *deadline) return false;
      continue;
    }
    called = handle(event, input) || called;
    while (SDL_PollEvent(&event) != 0) called = handle(event, input) || called;
    if (called) return true;
  }
}

}  // namespace korvex::render
