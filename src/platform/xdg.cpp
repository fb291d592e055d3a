#include "platform/xdg.h"

#include <cstdlib>

namespace korvex::platform {

namespace {
std::string korvexDir(const char* variable, const char* underHome) {
  const char* base = std::getenv(variable);
  if (base != nullptr && base[0] == '/') return std::string(base) + "/korvex";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/" + underHome + "/korvex";
  return {};
}
}  // namespace

std::string stateDir() { return korvexDir("XDG_STATE_HOME", ".local/state"); }
std::string dataDir() { return korvexDir("XDG_DATA_HOME", ".local/share"); }

}  // namespace korvex::platform
