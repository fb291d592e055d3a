// The clicker's calibration: the logo's profile cycle (off → 1 → … → 5 → off), the prompt panel,
// the capture tick that samples the global left button, the three step groups of a profile, the
// cell geometry once all points are in, and switch-off.
//
// A calibration waits for each click with the event loop running, so anything may happen inside
// the wait, a further logo click included (which starts the next profile's calibration nested in
// this one). Every wait re-reads reg_OCR and ocr_busy, and a calibration that finds either changed
// is abandoned and records nothing more.
#include <chrono>

#include "app/layout.h"
#include "app/tform1.h"
#include "session/messages.h"

namespace korvex::app {

namespace {
using namespace std::chrono_literals;

constexpr auto kCalibrationPause = 500ms;  // between wiping the panel and drawing the coordinates
const std::string kClickCursor(kClickCursorPicture);
const std::string kSwitchedOffBadge = "ItemKX:0";

std::string picture(std::string_view item, int index) { return std::string(item) + ":" + std::to_string(index); }
}  // namespace

void TForm1::KXP_logoClick() {
  if (flag_podbor != 0) return;
  if (!mouse_) {  // a calibration could never capture a click
    ShowMessageAds(std::string(session::kNoMouse));
    return;
  }
  if (reg_OCR >= clicker::kProfileCount) {
    switchOffClicker();
  } else {
    startProfile(reg_OCR + 1);
  }
}

void TForm1::setOcrPicture(std::string_view texture, const std::string& imageId) {
  (texture == "matNowClick" ? ocrPromptPicture : ocrRezPicture) = imageId;
  scene::TextureMaterial& tex = rt_.scene.texture(texture);
  const auto image = rt_.scene.images.find(imageId);
  if (image != rt_.scene.images.end()) {
    tex.assign(image->second.bitmap);
  } else {
    tex.markChanged();  // no art loaded (headless): the id above is what the panel shows
  }
}

// Wipes the prompt panel and shows `texts` on it.
void TForm1::paintOcrPanel(std::vector<clicker::PanelText> texts) {
  scene::TextureMaterial& tex = rt_.scene.texture("matOCRplane");
  if (clrOCR.width > 0) {
    tex.assign(clrOCR);
  } else {
    tex.markChanged();
  }
  ocrPanelTexts = std::move(texts);
  if (drawing_ == nullptr || tex.bitmap.width == 0) return;
  drawing_->drawPanelTexts(tex.bitmap, ocrPanelTexts);
  tex.markChanged();
}

void TForm1::startProfile(int p) {
  const clicker::CasinoProfile& profile = clicker::casinoProfile(p);

  rt_.loop.timer("Timer_bot_fly").setEnabled(false);
  obj("imgBot").visible = false;

  reg_OCR = p;
  ready_OCR = 0;
  // A new calibration shows the result box again; the old one is not watched meanwhile.
  resultBox.reset();
  rt_.loop.timer("TimerRead").setEnabled(false);
  ocr_busy = p == 1 ? 1 : 0;  // 0 stops the previous profile's calibration or placement
  rt_.loop.timer("TimerOcr").setEnabled(false);

  animate("KXP_logo", "Position.Y", -9.9f, 0.5);
  obj("KXP_logo").bitmap = picture(profile.imageItem, 0);
  animate("KXP_logo", "Position.Y", -6, 0.5);
  animate("plnOCR", "Position.X", 2, 1.0);

  paintOcrPanel(clicker::promptTexts(p));

  scene::SceneObject& prompt = obj("plnImgClick");
  prompt.scale.x = 0.25f;
  prompt.scale.y = 0.35f;
  setOcrPicture("matNowClick", picture(profile.imageItem, 1));
  prompt.visible = true;
  scene::SceneObject& rez = obj("plnImgRez");
  rez.scale.x = 0.25f;
  rez.scale.y = 0.35f;
  setOcrPicture("matClick", kClickCursor);
  rez.visible = true;
  animate("plnOCR", "Position.X", 0.5f, 1.0);

  ocr.zero();
  ocrPressCaptured_ = false;
  ocr_busy = 1;

  bool abandoned = false;
  for (const clicker::StepGroup& group : clicker::calibrationGroups(p)) {
    if (abandoned || ocr_busy != 1) break;
    prompt.scale.x = group.promptScale.x;
    prompt.scale.y = group.promptScale.y;
    for (const clicker::CalibrationStep& step : group.steps) {
      if (ocr_busy != 1 || !captureStep(p, step)) {
        abandoned = true;
        break;
      }
      rez.scale.x = group.rezScale.x;
      rez.scale.y = group.rezScale.y;
    }
    // Only this calibration's own timer state: an abandoned one leaves the newer one's alone.
    if (!abandoned) rt_.loop.timer("TimerOcr").setEnabled(false);
  }

  // With reading on, two more steps: the corners of the client's display of the newest result.
  if (!abandoned && readResults && ready_OCR == clicker::kLastStepProgress && ocr_busy == 1) {
    abandoned = !captureResultBox(p);
  }
  if (!abandoned && ready_OCR == clicker::kLastStepProgress && ocr_busy == 1) completeCalibration(p);
  ocr_busy = 0;
  if (reg_OCR == p && ready_OCR == clicker::kCalibrated && readResults && resultBox) startWatching();
}

// One step: prompts for the element and waits for the capture tick to see a press. False when the
// calibration was abandoned meanwhile.
bool TForm1::captureStep(int p, const clicker::CalibrationStep& step) {
  ready_OCR = step.progress;
  setOcrPicture("matNowClick", picture(clicker::casinoProfile(p).imageItem, step.picture));
  ocr.x_mouse = -1;
  ocr.y_mouse = -1;
  rt_.loop.timer("TimerOcr").setEnabled(true);
  while (ocr.x_mouse == -1 && reg_OCR == p && ocr_busy == 1) rt_.loop.yield();
  if (reg_OCR != p || ocr_busy != 1) return false;

  const clicker::TAds at{ocr.x_mouse, ocr.y_mouse};
  if (step.target == clicker::StepTarget::Corner) {
    ocr._plane8[static_cast<std::size_t>(step.slot)] = at;
  } else {
    ocr.adsINTER[static_cast<std::size_t>(step.slot)] = at;
  }
  setOcrPicture("matClick", kClickCursor);
  return true;
}

void TForm1::completeCalibration(int p) {
  obj("plnImgClick").visible = false;
  obj("plnImgRez").visible = false;
  ocr.adsPLANE = clicker::NumPlaneXY(ocr._plane8);
  paintOcrPanel({});
  processMessages();
  // The pause runs on the event loop so the window keeps drawing; whatever arrives in it is heard,
  // and a logo click or a close during it abandons this calibration like one during a step.
  rt_.loop.runUntil([] { return false; }, kCalibrationPause);
  if (reg_OCR != p || ocr_busy != 1) return;
  paintOcrPanel(clicker::coordinateTable(ocr.adsPLANE));
  ready_OCR = clicker::kCalibrated;
  takeTableReference();
  if (ocr_busy == 1) animate("plnOCR", "Position.X", 2, 1.0);
}

void TForm1::switchOffClicker() {
  rt_.loop.timer("Timer_bot_fly").setEnabled(true);
  obj("imgBot").visible = true;
  reg_OCR = 0;
  ready_OCR = 0;
  ocr_busy = 0;
  rt_.loop.timer("TimerOcr").setEnabled(false);
  processMessages();
  if (reg_OCR != 0) return;  // a logo click in the pause above has started profile 1 already
  animate("KXP_logo", "Position.Y", -9.9f, 0.5);
  obj("KXP_logo").bitmap = kSwitchedOffBadge;
  animate("KXP_logo", "Position.Y", -6, 0.5);
  animate("plnOCR", "Position.X", 2, 1.0);
}

// One capture tick of TimerOcr (100 ms) while a step waits.
void TForm1::TimerOcrTimer() {
  if (!mouse_) return;
  platform::ScreenPoint at = mouse_->cursorPos();
  ocr.x_cur = at.x;
  ocr.y_cur = at.y;
  processMessages();
  if (!mouse_->leftButtonDown()) {
    ocrPressCaptured_ = false;
    return;
  }
  // One press, one capture: a press already captured is still held (on X11 the synthetic release
  // below does not release a physical button), so wait until the button has been read up.
  if (ocrPressCaptured_) return;
  at = mouse_->cursorPos();
  ocr.x_mouse = at.x;
  ocr.y_mouse = at.y;
  ocrPressCaptured_ = true;
  mouse_->leftUp();  // the click completes at once in the window under the cursor
  rt_.loop.timer("TimerOcr").setEnabled(false);
}

}  // namespace korvex::app
