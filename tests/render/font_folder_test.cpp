// Texts drawn with the fonts of one folder alone (what the Windows package does with the fonts it
// carries): the folder's fonts draw every symbol of the program's texts, nothing is taken from the
// system's fonts, and a folder without fonts changes nothing. Each test runs in its own process
// (the switch is for the whole process).
#include "render/font_folder.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "program_symbols.h"
#include "render/art_text.h"

namespace korvex::render {
namespace {

namespace fs = std::filesystem;

const fs::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path kSymbola = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";
const char* const kMemo = "\xF0\x9F\x93\x9D";  // 📝: in Symbola and the system's emoji font, not in DejaVu

class FontFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::path(::testing::TempDir()) / ("korvex_fonts_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  void carry(const fs::path& font, const std::string& as) { fs::copy_file(font, folder_ / as); }

  fs::path folder_;
};

// The family of the face the default font map draws `utf8` with (its first run).
std::string faceOf(const char* utf8) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans 20");
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, utf8, -1);
  std::string family;
  PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
  if (line != nullptr && line->runs != nullptr) {
    const auto* run = static_cast<PangoGlyphItem*>(line->runs->data);
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    family = pango_font_description_get_family(used);
    pango_font_description_free(used);
  }
  pango_font_description_free(desc);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return family;
}

// The families the default font map knows, without Pango's generic names.
std::set<std::string> knownFamilies() {
  PangoFontFamily** families = nullptr;
  int n = 0;
  pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &n);
  std::set<std::string> names;
  for (int i = 0; i < n; ++i) names.insert(pango_font_family_get_name(families[i]));
  g_free(families);
  for (const char* generic : {"Sans", "Serif", "Monospace", "System-ui"}) names.erase(generic);
  return names;
}

TEST_F(FontFolder, TheFolderFontsDrawEverySymbolOfTheTexts) {
  carry(kDejaVuSans, "DejaVuSans.ttf");
  carry(kSymbola, "Symbola.ttf");
  std::ofstream(folder_ / "README.txt") << "not a font, and not taken for one";
  const FontFolderUse use = drawWithFontFolder(folder_.string());
  ASSERT_EQ(use.problem, "");
  EXPECT_EQ(use.fonts, 2);
  EXPECT_TRUE(use.unreadable.empty());
  EXPECT_EQ(knownFamilies(), (std::set<std::string>{"DejaVu Sans", "Symbola"}));
  EXPECT_EQ(faceOf("Kor"), "DejaVu Sans");
  EXPECT_EQ(faceOf(kMemo), "Symbola");
  for (const std::string& s : testing::kProgramSymbols) EXPECT_EQ(unknownGlyphs(s), 0) << s;
}

TEST_F(FontFolder, WhatTheFolderLacksIsNotTakenFromTheSystemFonts) {
  ASSERT_EQ(unknownGlyphs(kMemo), 0) << "the system's fonts must have the memo for this test";
  carry(kDejaVuSans, "DejaVuSans.ttf");
  ASSERT_EQ(drawWithFontFolder(folder_.string()).problem, "");
  EXPECT_GT(unknownGlyphs(kMemo), 0);
  EXPECT_EQ(knownFamilies(), (std::set<std::string>{"DejaVu Sans"}));
}

TEST_F(FontFolder, AFolderWithoutFontsChangesNothing) {
  const fs::path broken = folder_ / "broken.ttf";
  std::ofstream(broken) << "not a font";
  fs::create_directory(folder_ / "empty");
  const std::vector<fs::path> folders = {folder_, folder_ / "empty", folder_ / "missing"};
  for (const fs::path& f : folders) {
    const FontFolderUse use = drawWithFontFolder(f.string());
    EXPECT_EQ(use.fonts, 0) << f;
    EXPECT_NE(use.problem.find(f.string()), std::string::npos) << use.problem;
    EXPECT_EQ(use.unreadable,
              f == folder_ ? std::vector<std::string>{broken.string()} : std::vector<std::string>{});
  }
  EXPECT_EQ(unknownGlyphs(kMemo), 0) << "the system's fonts are still in use";
  EXPECT_GT(knownFamilies().size(), 2u);
}

}  // namespace
}  // namespace korvex::render
