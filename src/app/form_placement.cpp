// Placing the advice in the casino client: the clicker is not built yet, so nothing is placed.
#include "app/tform1.h"

namespace korvex::app {

void TForm1::placementCheck() {}

}  // namespace korvex::app
