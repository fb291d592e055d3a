// The bankroll view's drawing: figures of the overall combination and the credit graph.
#include "app/tform1.h"
#include "render/canvas.h"
#include "views/bankroll_drawing.h"
#include "views/bets_drawing.h"

namespace korvex::app {

void TForm1::drawBankrollView() {
  if (!engine.ar_Stat.empty()) {
    mkStatStr();
    engine.cNotSleepAtoms = 0;
    for (std::size_t i = 0; i < cAtoms_click; ++i) engine.cNotSleepAtoms += engine.Atoms[i].ready ? 1 : 0;
  }

  // Both textures start again from their clean copies; the graph layer is then transparent.
  scene::TextureMaterial& panel = rt_.scene.texture("matBankroll");
  scene::TextureMaterial& graph = rt_.scene.texture("matNullPNG");
  if (clrBitmapBankroll.width > 0) panel.bitmap = clrBitmapBankroll;
  if (clrBitmapGraph.width > 0) graph.bitmap = clrBitmapGraph;

  {
    render::Canvas canvas(panel.bitmap);
    views::beginPanelPass(canvas);
    if (engine.ar_Stat.empty()) {
      views::drawTitlePage(canvas);
    } else {
      const tBets_OVERALL& o = engine.Bets_OVERALL;
      views::drawBankrollFigures(canvas, {.title = views::bankrollTitle(engine),
                                          .cre_start = o.cre_start,
                                          .cre_min = o.cre_min,
                                          .cre_max = o.cre_max,
                                          .cre_finish = o.cre_finish,
                                          .spins = engine.ar_Stat.size()});
    }
    canvas.endScene();
  }
  if (!engine.ar_Stat.empty()) {
    const tBets_OVERALL& o = engine.Bets_OVERALL;
    render::Canvas canvas(graph.bitmap);
    canvas.beginScene();
    views::drawCreditGraph(canvas, {.cre_max = o.cre_max,
                                    .cre_min = o.cre_min,
                                    .flag_StopWin = engine.flag_StopWin,
                                    .stop_win = o.stop_win,
                                    .stop_loss = o.stop_loss,
                                    .dynamics_ar = o.dynamics_ar});
    canvas.endScene();
  }
  panel.markChanged();
  graph.markChanged();
}

}  // namespace korvex::app
