// The bets view's drawing on the panel texture.
#include "app/tform1.h"

namespace korvex::app {

bool TForm1::drawBetsPanel() { return !engine.ar_Stat.empty() && !engine.Bets_OVERALL.bet_nums_ar.empty(); }

}  // namespace korvex::app
