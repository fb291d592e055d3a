#include "render/window_sdl.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <epoxy/glx.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/display.h"

namespace korvex::render {
namespace {

using Clock = std::chrono::steady_clock;

// What the platform reports of the display the window is on: its dots per inch (SDL's horizontal
// figure), nullopt when it does not tell.
std::optional<float> displayDpi(SDL_Window* window) {
  float dpi = 0;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(window), nullptr, &dpi, nullptr) != 0 || !(dpi > 0)) {
    return std::nullopt;
  }
  return dpi;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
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
  if (const std::string missing = platform::missingDisplay(); !missing.empty()) throw WindowError(missing, true);
  // Mesa's software rasterizer (llvmpipe) hands each frame to worker threads. Our frames are a
  // 600 × 400 window, mostly a small changed rectangle, where waking and joining the workers costs
  // more than it saves: rasterize on the drawing thread unless the user chose otherwise. Other
  // GL drivers ignore the variable.
  SDL_setenv("LP_NUM_THREADS", "0", 0);
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");  // the first click on the window counts
  SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
  // Windows: per-monitor DPI aware from the start, so the display's DPI is the monitor's scale
  // setting and Windows does not stretch the window a second time.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw WindowError(std::string("no display: SDL cannot start its video (") + SDL_GetError() + ")", true);
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

  // Hidden until it has its size, so the window manager and GL only ever see that size.
  const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_ALWAYS_ON_TOP |
                       SDL_WINDOW_UTILITY | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
  window_ = SDL_CreateWindow(spec.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, spec.clientWidth,
                             spec.clientHeight, flags);
  if (window_ == nullptr) {
    const std::string error = SDL_GetError();
    SDL_Quit();
    throw WindowError("the display refuses the window: " + error, false);
  }
  baseWidth_ = spec.clientWidth;
  baseHeight_ = spec.clientHeight;
  chooseScale();
  // Any size the window manager gives works (the picture keeps its shape); this one is the least
  // that still shows the texts.
  SDL_SetWindowMinimumSize(window_, std::max(1, baseWidth_ / 2), std::max(1, baseHeight_ / 2));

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
  SDL_ShowWindow(window_);

  const char* forceSwap = std::getenv("KORVEX_SWAP_WHOLE");
  if (forceSwap == nullptr || std::string(forceSwap) != "1") partial_ = PartialPresenter::find(window_);
  presentation_ = partial_ ? Presentation::KeepBackBuffer : Presentation::SwapWhole;
}

SdlWindow::Subsystem SdlWindow::subsystem() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE) return Subsystem::Other;
  switch (info.subsystem) {
    case SDL_SYSWM_X11:
      return Subsystem::X11;
    case SDL_SYSWM_WINDOWS:
      return Subsystem::Windows;
    default:
      return Subsystem::Other;
  }
}

void SdlWindow::chooseScale() {
  // Wayland and macOS scale windows themselves (the drawable is larger than the window): the
  // window keeps its base size there and GL draws at the platform's density.
  system_ = subsystem();
  const Subsystem system = system_;
  if (system == Subsystem::Other) return;
  ScaleSources sources{.korvexScale = environment("KORVEX_SCALE"),
                       .gdkScale = environment("GDK_SCALE"),
                       .qtScaleFactor = environment("QT_SCALE_FACTOR"),
                       .displayDpi = displayDpi(window_),
                       .dpiIsDesktopSetting = system == Subsystem::Windows};
#if defined(SDL_VIDEO_DRIVER_X11)
  if (system == Subsystem::X11) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Read when SDL connected to the server: xrdb settings made before the program started count.
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.info.x11.display != nullptr) {
      if (const char* resources = XResourceManagerString(info.info.x11.display))
        sources.xResources = resources;
    }
  }
#endif
  scale_ = chooseDisplayScale(sources);
  applyScale();
}

void SdlWindow::applyScale() {
  SDL_SetWindowSize(window_, static_cast<int>(std::lround(static_cast<float>(baseWidth_) * scale_.factor)),
                    static_cast<int>(std::lround(static_cast<float>(baseHeight_) * scale_.factor)));
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlWindow::followDisplay() {
  // Only a scale taken from the display follows the window to another display (Windows' per-monitor
  // scale); the user's and the desktop's own settings hold on every display.
  if (!scale_.fromDisplay) return;
  const float before = scale_.factor;
  ScaleSources sources{.displayDpi = displayDpi(window_),
                       .dpiIsDesktopSetting = system_ == Subsystem::Windows};
  DisplayScale now = chooseDisplayScale(sources);
  if (now.factor == before) return;
  now.fromDisplay = true;  // a display below the dense threshold still decides on the next move
  scale_ = now;
  applyScale();
}

SdlWindow::~SdlWindow() {
  partial_.reset();
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::array<int, 4> SdlWindow::screenArea() const {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  return {x - left, y - top, w + left + right, h + top + bottom};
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

bool SdlWindow::followSize() {
  const int w = drawableWidth();
  const int h = drawableHeight();
  if (w == frameWidth_ && h == frameHeight_) return false;
  // Mesa's software rasterizer takes the window's new size for its buffers only after a whole
  // swap: drawn before it, a frame lands in the old buffer, and showing a part of the new size
  // from the old image raises an X error (BadValue in X_ShmPutImage) that ends the program.
  if (partial_ && frameWidth_ >= 0) SDL_GL_SwapWindow(window_);
  frameWidth_ = w;
  frameHeight_ = h;
  return true;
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
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          followDisplay();
          return false;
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
