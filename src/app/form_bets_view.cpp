// The bets view's panel texture, redrawn from its clean copy by the drawing port.
#include "app/tform1.h"

namespace korvex::app {

bool TForm1::drawBetsPanel() {
  scene::TextureMaterial& panel = rt_.scene.texture("matPrognoz");
  if (clrBitmap.width > 0) panel.bitmap = clrBitmap;
  if (drawing_ != nullptr && panel.bitmap.width > 0) drawing_->drawBetsPanel(panel.bitmap, engine);
  panel.markChanged();
  return !engine.ar_Stat.empty() && !engine.Bets_OVERALL.bet_nums_ar.empty();
}

}  // namespace korvex::app
