#include "render/scene_window.h"

#include "render/draw_plan.h"

namespace korvex::render {

namespace {
// Frames kept for measurement: about half an hour at 60 frames a second, a few hundred kB.
constexpr std::size_t kMaxFrameRecords = 100000;
}  // namespace

SceneWindow::SceneWindow(scene::Runtime& runtime, const WindowSpec& spec)
    : runtime_(runtime), window_(std::make_unique<SdlWindow>(spec)) {
  renderer_ = std::make_unique<GlRenderer>();
  // A click fires on the release over the object pressed; both halves go through the queue so
  // they keep their order with the events around them.
  input_.leftButtonDown = [this](float x, float y) {
    pacer_.noteInput(runtime_.loop.now());
    const scene::Vec2 p = toClientArea(x, y, window_->windowWidth(), window_->windowHeight(), runtime_.camera);
    runtime_.loop.postInput([this, p] { runtime_.press(p.x, p.y); });
  };
  input_.leftButtonUp = [this](float x, float y) {
    pacer_.noteInput(runtime_.loop.now());
    const scene::Vec2 p = toClientArea(x, y, window_->windowWidth(), window_->windowHeight(), runtime_.camera);
    runtime_.loop.postInput([this, p] { runtime_.release(p.x, p.y); });
  };
  input_.closeRequested = [this] { runtime_.loop.requestClose(); };
  input_.contentsLost = [this] { contentsLost_ = true; };
  runtime_.loop.setIdleWait([this](scene::Duration timeout) {
    // A handler is waiting: keep the window drawn and listening until the loop's deadline.
    const scene::Duration deadline = runtime_.loop.now() + timeout;
    while (true) {
      drawIfChanged();
      const scene::Duration left = deadline - runtime_.loop.now();
      if (left <= scene::Duration::zero()) return false;
      if (waitForInput(left)) return true;
    }
  });
}

SceneWindow::~SceneWindow() { runtime_.loop.setIdleWait({}); }

bool SceneWindow::drawIfChanged() {
  const scene::Duration start = runtime_.loop.now();
  // Too soon for a frame: look again when one may come (the scene is not even compared, which
  // spares that work on the loop's many wake-ups for animation steps).
  if (!contentsLost_ && pacer_.waitBeforeFrame(start) > scene::Duration::zero()) {
    framePending_ = true;
    return false;
  }
  framePending_ = false;
  const bool resized = window_->followSize();  // everything is then drawn and shown again
  if (resized) contentsLost_ = true;
  const std::uint64_t fingerprint = sceneFingerprint(runtime_.scene, runtime_.camera);
  if (drawnFingerprint_ == fingerprint && !contentsLost_) return false;
  pacer_.noteFrame(start);
  const int width = window_->drawableWidth();
  const int height = window_->drawableHeight();
  PixelRect changed;
  if (drawnFingerprint_ != fingerprint || resized || window_->presentation() == Presentation::SwapWhole) {
    changed = renderer_->render(runtime_.scene, runtime_.camera, kBackground, width, height,
                                window_->presentation());
  }
  // After an expose the screen lost what it showed, though the frame itself is intact.
  window_->present(contentsLost_ ? PixelRect{0, 0, width, height} : changed);
  drawnFingerprint_ = fingerprint;
  contentsLost_ = false;
  if (frames_.size() < kMaxFrameRecords) frames_.push_back({start, runtime_.loop.now() - start});
  return true;
}

bool SceneWindow::waitForInput(std::optional<scene::Duration> timeout) {
  // A frame held back by the pacer limits the wait; its end counts as work (true) so the caller
  // comes round to draw it.
  if (framePending_) {
    const scene::Duration untilFrame = pacer_.waitBeforeFrame(runtime_.loop.now());
    if (!timeout || untilFrame < *timeout) {
      window_->waitForInput(untilFrame, input_);
      return true;
    }
  }
  return window_->waitForInput(timeout, input_);
}

std::vector<scene::Duration> SceneWindow::timeFullFrames(int count) {
  std::vector<scene::Duration> spent;
  const int width = window_->drawableWidth();
  const int height = window_->drawableHeight();
  for (int i = 0; i < count; ++i) {
    const scene::Duration start = runtime_.loop.now();
    renderer_->invalidate();
    renderer_->render(runtime_.scene, runtime_.camera, kBackground, width, height, window_->presentation());
    window_->present({0, 0, width, height});
    GlRenderer::finish();
    spent.push_back(runtime_.loop.now() - start);
  }
  return spent;
}

std::optional<scene::Duration> SceneWindow::timeUntilWork() const {
  const scene::EventLoop& loop = runtime_.loop;
  if (loop.hasPendingEvents()) return scene::Duration::zero();
  const scene::Duration now = loop.now();
  return sleepBeforeWork(now, loop.nextTimerTick(), loop.nextAnimationStep(), pacer_.waitBeforeFrame(now));
}

void SceneWindow::runUntilClosed() {
  try {
    while (!runtime_.loop.closed()) {
      runtime_.loop.processMessages();
      drawIfChanged();
      const auto wait = timeUntilWork();
      if (wait && wait->count() == 0) continue;
      waitForInput(wait);
    }
  } catch (const scene::LoopClosed&) {
    // closed from inside a handler's wait: the close handler has run
  }
}

}  // namespace korvex::render
