// The status row that every input passes through, the message line, the debug panel, the logo
// letter's turn and the mascot.
#include <random>
#include <string>

#include "app/tform1.h"
#include "session/status_row.h"

namespace korvex::app {

void TForm1::mkStatStr() {
  // While an input is refreshed, calculated and placed, no read result is taken or asked about: a
  // question then would have the player click Korvex's table while the clicker moves the mouse.
  ++refreshing_;
  struct Done {
    int& depth;
    ~Done() { --depth; }
  } done{refreshing_};
  processMessages();
  // The row is planned for the history as it is now, even if a nested input changes it meanwhile.
  const std::size_t n = engine.ar_Stat.size();
  for (int k = 1; k <= 10; ++k) {
    processMessages();
    const int value = session::statusSlotValue(engine.ar_Stat, n, k);
    scene::SceneObject& slot = obj("txtStat" + std::to_string(k));
    if (value <= -1) {
      slot.text.clear();
      continue;
    }
    slot.text = std::to_string(value);
    slot.material = session::which_matcolor(value);
    slot.scale.x = session::size2_num(value);
  }
  if (flag_next != 0) {
    flag_next = 0;
  } else if (engine.fl_Expert) {
    flag_podbor = (n > 0 && engine.fl_Enter_num) ? 1 : 0;
  }
  if (n > 0 && engine.fl_Enter_num) {
    if (botMainMenu == 1) obj("btnDel").visible = true;
    CALL_OVERALL();
  }
}

void TForm1::Debug_out(const std::string& dstr) { obj("txtDebug").text = debugmode ? dstr : std::string(); }

void TForm1::ShowMessageAds(const std::string& s) { obj("txtModuler").text = s; }

void TForm1::animLogoE() { animate("txtLogoE", "RotationAngle.Y", 360, 0.5); }

void TForm1::bot_fly_animationFinish() { bot_fly_animation_enabled = false; }

void TForm1::Timer_bot_flyTimer() {
  if (bot_fly_animation_enabled) return;
  const int a = std::uniform_int_distribution<int>(0, 8)(rng_);
  const int b = std::uniform_int_distribution<int>(0, 10)(rng_);
  animate("imgBot", "Position.X", static_cast<float>(bot_fly_center + a / 3.0), 1.0);
  animate("imgBot", "Position.Y", static_cast<float>(b / 20.0 - 5.2), 1.0);
  processMessages();
}

}  // namespace korvex::app
