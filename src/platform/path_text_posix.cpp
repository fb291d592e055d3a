/*
 * Both directions copy the characters unchanged, so any byte sequence survives the round trip.
 */
#include "platform/path_text.h"

namespace korvex::platform {

std::filesystem::path pathFromText(std::string_view text) {
  return std::filesystem::path(text);
}
std::string textOfPath(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace korvex::platform
