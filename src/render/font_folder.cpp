#include "render/font_folder.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

namespace korvex::render {

FontFolderUse drawWithFontFolder(const std::string& folder) {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return {0, "fontconfig could not start"};
  const auto* dir = reinterpret_cast<const FcChar8*>(folder.c_str());
  FcFontSet* faces = FcConfigAppFontAddDir(config, dir) ? FcConfigGetFonts(config, FcSetApplication) : nullptr;
  const int count = faces == nullptr ? 0 : faces->nfont;
  if (count == 0) {
    FcConfigDestroy(config);
    return {0, "the fonts folder " + folder + " holds no font that can be read"};
  }
  // Made the current configuration before any font map exists: Pango's fontconfig map starts
  // fontconfig with FcInit, which keeps a current configuration as it is and would otherwise
  // load the system's (on Windows: read every installed font and write a cache for them).
  if (!FcConfigSetCurrent(config)) {
    FcConfigDestroy(config);
    return {0, "fontconfig did not take the fonts of " + folder};
  }
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  if (map == nullptr) {
    FcConfigDestroy(config);
    return {0, "this build draws no text with fontconfig"};
  }
  pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));  // holds its own reference
  g_object_unref(map);
  FcConfigDestroy(config);  // the current configuration and the font map hold theirs
  return {count, {}};
}

}  // namespace korvex::render
