#include "render/font_folder.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <utility>

namespace korvex::render {

namespace {

bool isFontFile(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc";
}

// The folder's font files by name, so that the order of the faces does not depend on the listing.
std::vector<std::string> fontFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec) && isFontFile(entry.path())) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

int facesIn(FcConfig* config) {
  const FcFontSet* faces = FcConfigGetFonts(config, FcSetApplication);
  return faces == nullptr ? 0 : faces->nfont;
}

}  // namespace

FontFolderUse drawWithFontFolder(const std::string& folder) {
  FontFolderUse use;
  const auto fail = [&use](std::string why) {
    use.fonts = 0;
    use.problem = std::move(why);
    return use;
  };
  // Released on every way out; the current configuration and the font map hold references of
  // their own.
  const std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcConfigCreate(), FcConfigDestroy);
  if (config == nullptr) return fail("fontconfig could not start");
  // File by file: adding the folder as a whole would make fontconfig write a cache of it, and
  // complain on standard error that this configuration has no cache folder.
  for (const std::string& file : fontFilesIn(folder)) {
    const int before = facesIn(config.get());
    FcConfigAppFontAddFile(config.get(), reinterpret_cast<const FcChar8*>(file.c_str()));
    if (facesIn(config.get()) == before) use.unreadable.push_back(file);
  }
  use.fonts = facesIn(config.get());
  if (use.fonts == 0) return fail("the fonts folder " + folder + " holds no font that can be read");
  // Made the current configuration before any font map exists: Pango's fontconfig map starts
  // fontconfig with FcInit, which keeps a current configuration as it is and would otherwise
  // load the system's (on Windows: read every installed font and write a cache for them).
  if (!FcConfigSetCurrent(config.get())) return fail("fontconfig did not take the fonts of " + folder);
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (map == nullptr) return fail("this build draws no text with fontconfig");
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config.get());
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));  // holds its own reference
  g_object_unref(map);
  return use;
}

}  // namespace korvex::render
