// The real korvex binary under a test's Xvfb, driven as a person does: clicks on its window with
// xdotool at the points its headless twin (the same program on a virtual clock) gives for each
// object. The twin follows every click, so it knows which view is up; it is never calibrated, so
// it never places anything itself. Also what the test reads back: the session journal's spins, the
// results Korvex asked for, its log.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/tform1.h"
#include "scene/runtime.h"
#include "x_session.h"

namespace korvex::e2e {

// Waits up to `limit` for `done`, looking every 100 ms.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit);
std::string fileText(const std::string& path);
std::string secondsText(std::chrono::milliseconds t);  // "0.15", for xdotool's sleep

// Moves a window and waits until X reports it there; the window as it is then.
WindowGeometry moveWindowTo(const std::string& display, const std::string& name, const WindowGeometry& w, int x,
                            int y);

class KorvexUnderTest {
 public:
  static constexpr const char* kCaption = "Korvex v 17.4.2021";
  static constexpr std::chrono::milliseconds kSettle{1500};  // a click's work and animations

  // Starts korvex on `display` with `args`, its log (and XDG folders beside it) at `log`; moves its
  // window to the top left corner. Check ok() (and why()) before use.
  KorvexUnderTest(const std::string& binary, const std::vector<std::string>& args, const std::string& display,
                  const std::string& log);
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }

  // A click at `object`, the button held `hold`; unless `twinToo` is false the twin is clicked
  // there too; then the settle time passes for both.
  void click(const std::string& object, bool twinToo = true, std::chrono::milliseconds hold = std::chrono::milliseconds(150));
  // A click at `object` alone, held 150 ms, without waiting for what it starts.
  void clickOnly(const std::string& object);
  void settle();
  void enterSpin(int n);
  // The logo clicked up to `profile`, each click held 300 ms (the twin is left uncalibrated: its
  // calibration would wait for a press its mouse never reports).
  void logoToProfile(int profile);
  // The twin's clock follows the real one by `t`.
  void advanceTwin(std::chrono::milliseconds t);

  std::vector<int> journalSpins() const;  // the spins Korvex's session journal holds, in order
  int resultsAskedFor() const;            // how often Korvex said a result waits for the player's click
  std::string log() const { return fileText(log_); }
  pid_t pid() const { return program_->pid(); }
  const WindowGeometry& window() const { return window_; }
  app::TForm1& twin() { return *form_; }
  // The window manager's close; Korvex's exit status within 2 s (nullopt: still running).
  std::optional<int> closeAndWait();

 private:
  // The window point of `object` (asserting the twin finds that object there), in screen pixels.
  std::pair<long, long> pointOf(const std::string& object);

  std::string display_;
  std::string log_;
  std::string why_;
  std::unique_ptr<Child> program_;
  WindowGeometry window_;
  scene::VirtualClock clock_;
  scene::Runtime twinRuntime_{clock_};
  std::unique_ptr<app::TForm1> form_;
};

}  // namespace korvex::e2e
