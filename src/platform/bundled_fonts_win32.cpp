#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/bundled_fonts.h"
#include "platform/path_text.h"
#include "platform/self_path.h"

namespace korvex::platform {

namespace {

bool plainAscii(const std::wstring& text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c > 0 && c < 0x80; });
}

// fontconfig and FreeType open files through the ANSI code page, HarfBuzz through the C
// library's multibyte conversion: only a path in plain ASCII means the same file to all three.
// A folder whose name has other characters is reached by its short (8.3) name where the volume
// keeps those.
std::wstring asciiPath(const std::filesystem::path& folder) {
  const std::wstring full = folder.wstring();
  if (plainAscii(full)) return full;
  const DWORD n = GetShortPathNameW(full.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::wstring shortPath(n, L'\0');
  const DWORD written = GetShortPathNameW(full.c_str(), shortPath.data(), n);
  if (written == 0 || written >= n) return {};
  shortPath.resize(written);
  return plainAscii(shortPath) ? shortPath : std::wstring();
}

}  // namespace

BundledFonts bundledFonts() {
  BundledFonts fonts;
  fonts.carried = true;
  const std::filesystem::path self = executablePath();
  const std::filesystem::path folder = self.empty() ? std::filesystem::path() : self.parent_path() / L"fonts";
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    fonts.problem = "the fonts folder " +
                    (folder.empty() ? std::string("beside korvex.exe") : textOfPath(folder)) + " is missing";
    return fonts;
  }
  const std::wstring ascii = asciiPath(folder);
  if (ascii.empty()) {
    fonts.problem = "the fonts in " + textOfPath(folder) +
                    " cannot be opened: their path has letters outside plain ASCII and no short name;"
                    " move the Korvex folder to a path such as C:\\Korvex";
    return fonts;
  }
  fonts.folder.assign(ascii.begin(), ascii.end());  // ASCII: one char per wchar_t
  return fonts;
}

}  // namespace korvex::platform
