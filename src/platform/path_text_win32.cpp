#include "platform/path_text.h"

namespace korvex::platform {

std::filesystem::path pathFromText(std::string_view text) {
  // A char8_t source is read as UTF-8 whatever the code page.
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string textOfPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace korvex::platform
