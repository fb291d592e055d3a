// The window object's drawing port: what paints the art into a freshly built scene and redraws the
// textures of the bets and bankroll views and the clicker's prompt panel. The window object
// (app/tform1.h) draws through it; the program passes the Cairo drawing (cairo_form_drawing.h). A
// session without one (korvex-replay, the back-test, most tests) keeps every texture blank and links
// no drawing library; what it computes is the same. The port lives beside its implementation, below
// the app, so the views include nothing from src/app/ (CMake target korvex_form_drawing_port).
#pragma once

#include <vector>

#include "clicker/calibration.h"
#include "engine/engine.h"
#include "scene/materials.h"
#include "scene/scene.h"

namespace korvex::views {

class FormDrawing {
 public:
  virtual ~FormDrawing() = default;

  // Every texture material's picture and every bitmap of the image store, in two calls: paintArt
  // when the window object is built (at least what the first frame shows), paintRestOfArt first
  // thing in the create event, before anything else is shown and before the window object keeps
  // the clean copies of its panels.
  virtual void paintArt(scene::Scene& scene) = 0;
  virtual void paintRestOfArt(scene::Scene& scene) = 0;

  // Each draws onto a panel already wiped to its clean copy.
  // The bets view: the title page before the first spin, the "no current bets" line, or the list.
  virtual void drawBetsPanel(scene::Bitmap& panel, const Engine& engine) = 0;
  // The bankroll view's figures page (the title page before the first spin).
  virtual void drawBankrollPanel(scene::Bitmap& panel, const Engine& engine) = 0;
  // The credit graph on the transparent layer in front of the figures; called once spins are in.
  virtual void drawCreditGraph(scene::Bitmap& graph, const Engine& engine) = 0;
  // The clicker's prompt panel: instructions or the coordinate table.
  virtual void drawPanelTexts(scene::Bitmap& panel, const std::vector<clicker::PanelText>& texts) = 0;
};

}  // namespace korvex::views
