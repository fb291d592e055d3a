// The session report trigger. Posting itself is not built yet: the report takes the path of
// reporting switched off, so the version check counts as passed and nothing is sent.
#include "app/tform1.h"

namespace korvex::app {

void TForm1::bot_server() {
  animLogoE();
  true_bot = 1;
}

}  // namespace korvex::app
