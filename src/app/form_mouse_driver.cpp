// The clicker's mouse driver on TimerGO: a job is started by MOUSE_PLANE_GO or MOUSE_INTER_GO, and
// each 200 ms tick moves the cursor towards the target or sends one click there. The caller waits
// for _click_Ok with the event loop running.
#include "app/tform1.h"

namespace korvex::app {

void TForm1::MOUSE_PLANE_GO(int NUM, int kolclick) {
  if (NUM < 0 || NUM >= 38) return;
  mouseDriver.start(ocr.adsPLANE[static_cast<std::size_t>(NUM)], kolclick, rng_);
  rt_.loop.timer("TimerGO").setEnabled(true);
}

void TForm1::MOUSE_INTER_GO(std::string_view command, int kolclick) {
  const int slot = clicker::commandSlot(command, reg_OCR);
  mouseDriver.start(ocr.adsINTER[static_cast<std::size_t>(slot)], kolclick, rng_);
  rt_.loop.timer("TimerGO").setEnabled(true);
}

void TForm1::TimerGOTimer() {
  if (!mouse_) return;
  mouseDriver.tick(
      *mouse_, reg_OCR, [this] { processMessages(); },
      [this] { rt_.loop.timer("TimerGO").setEnabled(false); });
}

// Waits, with the event loop running, until the job in hand has sent its last click. It also ends
// when the driver was stopped without finishing (the window closed), so it never waits for ever.
void TForm1::waitForClickOk() {
  const scene::Timer& timer = rt_.loop.timer("TimerGO");
  while (mouseDriver._click_Ok == 0 && timer.enabled()) rt_.loop.yield();
}

}  // namespace korvex::app
