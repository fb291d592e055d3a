#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/bundled_fonts.h"
#include "platform/path_text.h"
#include "platform/self_path.h"

namespace korvex::platform {

namespace {
bool isFontFile(const std::filesystem::path& file) {
  std::wstring ext = file.extension().wstring();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  return ext == L".ttf" || ext == L".otf";
}
}  // namespace

int registerBundledFonts() {
  const std::filesystem::path self = executablePath();
  const std::filesystem::path folder = self.empty() ? std::filesystem::path() : self.parent_path() / L"fonts";
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    std::cerr << "korvex: the fonts folder "
              << (folder.empty() ? std::string("beside korvex.exe") : textOfPath(folder))
              << " is missing; texts fall back to Windows's own fonts and some symbols may show as boxes\n";
    return 0;
  }
  int taken = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec) || !isFontFile(entry.path())) continue;
    // FR_PRIVATE: the fonts are this process's alone and go when it ends; nothing is installed.
    if (AddFontResourceExW(entry.path().c_str(), FR_PRIVATE, nullptr) > 0) {
      ++taken;
    } else {
      std::cerr << "korvex: Windows refused the font " << textOfPath(entry.path()) << "\n";
    }
  }
  return taken;
}

}  // namespace korvex::platform
