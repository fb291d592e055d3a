// The bets view's drawing on the panel texture: the title page before the first spin, the
// "no current bets" line, or the bet list with its summary.
#include "app/tform1.h"
#include "render/canvas.h"
#include "views/bets_drawing.h"

namespace korvex::app {

bool TForm1::drawBetsPanel() {
  scene::TextureMaterial& panel = rt_.scene.texture("matPrognoz");
  if (clrBitmap.width > 0) panel.bitmap = clrBitmap;
  const tBets_OVERALL& overall = engine.Bets_OVERALL;
  bool listed = false;
  {
    render::Canvas canvas(panel.bitmap);
    views::beginPanelPass(canvas);
    if (engine.ar_Stat.empty()) {
      views::drawTitlePage(canvas);
    } else if (overall.bet_nums_ar.empty()) {
      canvas.fillText(views::kNoBetsBox, views::noBetsText(engine.ch_kill));
    } else {
      const int total = views::drawBetList(canvas, overall.bet_money_ar, engine.sosedi_red);
      views::drawBetSummary(canvas, {.creditT = overall.creditT,
                                     .tekWinOverall = engine.tekWinOverall,
                                     .total = total,
                                     .cre_finish = overall.cre_finish});
      listed = true;
    }
    canvas.endScene();
  }
  panel.markChanged();
  return listed;
}

}  // namespace korvex::app
