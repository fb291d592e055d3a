/*
 * Turns the engine's state into plain values for the drawing functions and wraps each picture in
 * one canvas pass. Every panel method opens its own Canvas on the bitmap it is given, begins the
 * scene, draws and ends it, so no canvas lives from one call to the next. The only state is the
 * painting mode set at construction, which splits the art between paintArt and paintRestOfArt.
 * With OpeningFirst both are needed, in that order; with Kept the second does nothing.
 */
#include "views/cairo_form_drawing.h"

#include "render/art.h"
#include "render/canvas.h"
#include "views/bankroll_drawing.h"
#include "views/bets_drawing.h"

namespace korvex::views {

namespace {

class CairoFormDrawing final : public FormDrawing {
 public:
  explicit CairoFormDrawing(ArtPainting painting) : painting_(painting) {}
  void paintArt(scene::Scene& scene) override {
    if (painting_ == ArtPainting::Kept) {
      render::paintArt(scene, /*keep=*/true);
    } else {
      render::paintOpeningArt(scene);
    }
  }
  void paintRestOfArt(scene::Scene& scene) override {
    if (painting_ == ArtPainting::OpeningFirst) render::paintRestOfArt(scene);
  }

  void drawBetsPanel(scene::Bitmap& panel, const Engine& engine) override {
    const tBets_OVERALL& overall = engine.Bets_OVERALL;
    render::Canvas canvas(panel);
    beginPanelPass(canvas);
    // The spin history is tested before the bets, so a game without spins shows the title page and
    // not the "no current bets" line, although its bet list may be empty too.
    if (engine.ar_Stat.empty()) {
      drawTitlePage(canvas);
    } else if (overall.bet_nums_ar.empty()) {
      canvas.fillText(kNoBetsBox, noBetsText(engine.ch_kill));
    } else {
      // The list has to come first: its return value is the chips figure that the summary shows.
      const int total = drawBetList(canvas, overall.bet_money_ar, engine.sosedi_red);
      drawBetSummary(canvas, {.creditT = overall.creditT,
                              .tekWinOverall = engine.tekWinOverall,
                              .total = total,
                              .cre_finish = overall.cre_finish});
    }
    canvas.endScene();
  }

  void drawBankrollPanel(scene::Bitmap& panel, const Engine& engine) override {
    render::Canvas canvas(panel);
    beginPanelPass(canvas);
    if (engine.ar_Stat.empty()) {
      drawTitlePage(canvas);
    } else {
      const tBets_OVERALL& o = engine.Bets_OVERALL;
      drawBankrollFigures(canvas, {.title = bankrollTitle(engine),
                                   .cre_start = o.cre_start,
                                   .cre_min = o.cre_min,
                                   .cre_max = o.cre_max,
                                   .cre_finish = o.cre_finish,
                                   .spins = engine.ar_Stat.size()});
    }
    canvas.endScene();
  }

  void drawCreditGraph(scene::Bitmap& graph, const Engine& engine) override {
    const tBets_OVERALL& o = engine.Bets_OVERALL;
    render::Canvas canvas(graph);
    canvas.beginScene();
    // The views:: prefix is required. Inside the class the plain name finds this member function,
    // which hides the namespace's function of the same name.
    views::drawCreditGraph(canvas, {.cre_max = o.cre_max,
                                    .cre_min = o.cre_min,
                                    .flag_StopWin = engine.flag_StopWin,
                                    .stop_win = o.stop_win,
                                    .stop_loss = o.stop_loss,
                                    .dynamics_ar = o.dynamics_ar});
    canvas.endScene();
  }

  void drawPanelTexts(scene::Bitmap& panel, const std::vector<clicker::PanelText>& texts) override {
    render::Canvas canvas(panel);
    canvas.beginScene();
    canvas.setFill(0xFF000000);
    for (const clicker::PanelText& t : texts) {
      // Each text carries its own size, so the size is set again before each one; the ink set
      // above the loop serves them all.
      canvas.setFontSize(t.fontSize);
      canvas.fillText({t.box[0], t.box[1], t.box[2], t.box[3]}, t.text);
    }
    canvas.endScene();
  }
 private:
  ArtPainting painting_;
};

}  // namespace

std::shared_ptr<FormDrawing> makeCairoFormDrawing(ArtPainting painting) {
  return std::make_shared<CairoFormDrawing>(painting);
}

}  // namespace korvex::views
