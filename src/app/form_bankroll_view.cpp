// The bankroll view: its figures, and the panel and credit graph textures redrawn from their clean
// copies by the drawing port.
#include "app/tform1.h"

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

  if (drawing_ != nullptr) {
    if (panel.bitmap.width > 0) drawing_->drawBankrollPanel(panel.bitmap, engine);
    if (!engine.ar_Stat.empty() && graph.bitmap.width > 0) drawing_->drawCreditGraph(graph.bitmap, engine);
  }
  panel.markChanged();
  graph.markChanged();
}

}  // namespace korvex::app
