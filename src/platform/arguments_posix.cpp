/*
 * Copies the arguments after the program's name; argc of 0 or 1 gives an empty list.
 */
#include "platform/arguments.h"

namespace korvex::platform {

std::vector<std::string> programArguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace korvex::platform
