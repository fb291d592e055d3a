// Catches the X protocol errors of one display connection for as long as it lives, instead of
// Xlib's default handler, which ends the program. Xlib keeps one error handler for the whole
// process: the trap puts its own in place while it lives and the one before it back afterwards,
// and passes on the errors of any other connection, as a library must. Traps are taken one at a
// time across threads.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace korvex::platform {

class X11ErrorTrap {
 public:
  // Waits for the connection's earlier requests first, so their errors are not taken for ours.
  explicit X11ErrorTrap(Display* display);
  // Waits for the requests made under the trap, then puts the earlier handler back.
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for every request made so far; the first error among them as Xlib words it ("BadMatch
  // (invalid parameter attributes)" and the request's code), or empty when there was none.
  std::string error();

 private:
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

}  // namespace korvex::platform
