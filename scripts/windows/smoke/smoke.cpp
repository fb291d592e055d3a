// Smoke test of the Windows dependency prefix (scripts/windows/build-deps.sh): one small call into
// each library, checked against what its headers announce, and its version printed. Opens no
// window, file or connection. Exits 1 when any library answers wrongly. run.sh builds it
// statically with the MinGW-w64 posix toolchain and runs it under Wine.
#define SDL_MAIN_HANDLED
// PCRE2's header refuses to compile unless this is set before the include. The value 8 makes the
// generic names, such as pcre2_compile, stand for the 8-bit functions, which take the byte strings
// used below.
#define PCRE2_CODE_UNIT_WIDTH 8

#include <curl/curl.h>  // first: it brings winsock2.h, which must come before windows.h

#include <SDL.h>
#include <cairo.h>
#include <epoxy/gl.h>
#include <ffi.h>
#include <fribidi.h>
#include <glib-object.h>
#include <glib.h>
#include <hb.h>
#include <libintl.h>
#include <pango/pangocairo.h>
#include <pcre2.h>
#include <pixman.h>
#include <png.h>
#include <sqlite3.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// SDL's pkg-config flags rename main to SDL_main, for SDL2main to call from its own entry point.
// This program starts no SDL subsystem and keeps a plain main.
#undef main

namespace {

// Raised only by report(). main() runs the checks one after another on one thread, so a plain int
// is enough.
int failures = 0;

// Prints one line for a library and counts a failure without stopping, so a single run shows the
// state of the whole prefix. The detail is printed on success too; an empty version leaves its
// column blank.
void report(const char* library, const std::string& version, bool ok, const std::string& detail) {
  std::printf("%-9s %-24s %s%s%s\n", library, version.c_str(), ok ? "ok" : "FAILED",
              detail.empty() ? "" : ": ", detail.c_str());
  if (!ok) ++failures;
}

// Packs and unpacks a short text and compares every byte. sizeof text counts the closing NUL, so
// that makes the trip as well.
void checkZlib() {
  const char text[] = "17 21 0 32 15 19 4 21 2 25 17 34 6 27";
  std::vector<Bytef> packed(compressBound(sizeof text));
  // In and out: the buffer's capacity before compress(), the bytes written after it. uncompress()
  // must be given the written length, and the && order guarantees that compress() has set it by
  // then. compressBound() gives the worst case, so the buffer cannot be too small.
  uLongf packedSize = packed.size();
  char back[sizeof text] = {};
  uLongf backSize = sizeof back;
  const bool ok = compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text), sizeof text) == Z_OK &&
                  uncompress(reinterpret_cast<Bytef*>(back), &backSize, packed.data(), packedSize) == Z_OK &&
                  backSize == sizeof text && std::memcmp(back, text, sizeof text) == 0;
  report("zlib", zlibVersion(), ok && std::strcmp(zlibVersion(), ZLIB_VERSION) == 0, "round trip");
}

void checkPng() {
  // The number comes from the linked library and the macro from the header, so a header and an
  // archive of different releases show up here. Both have the form 10637 for 1.6.37.
  const png_uint_32 linked = png_access_version_number();
  report("libpng", png_get_libpng_ver(nullptr), linked == PNG_LIBPNG_VER, "version number of the header");
}

void checkPixman() {
  report("pixman", pixman_version_string(), pixman_version() == PIXMAN_VERSION, "version of the header");
}

// Cairo hands over the PNG in pieces, so each call appends to the std::string passed as the
// closure. Any status but success would make Cairo stop writing.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Cairo draws into an image surface, Pango lays a line out on it through the Win32 font map, and
// the surface is encoded as PNG (Cairo's libpng path) into memory.
void checkCairoAndPango() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 60);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.1, 0.4, 0.1);
  cairo_paint(cr);

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 14");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "Spin 17, red", -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  cairo_set_source_rgb(cr, 1, 1, 1);
  pango_cairo_show_layout(cr, layout);
  cairo_surface_flush(surface);

  std::string png;
  // A Cairo context keeps its first error, so the one cairo_status() below covers the drawing
  // calls above. The output must start with the 8-byte PNG signature and hold more than that.
  const cairo_status_t written = cairo_surface_write_to_png_stream(surface, appendBytes, &png);
  const bool cairoOk = cairo_status(cr) == CAIRO_STATUS_SUCCESS && written == CAIRO_STATUS_SUCCESS &&
                       png.size() > 8 && png.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 &&
                       cairo_version() == CAIRO_VERSION;
  report("cairo", cairo_version_string(), cairoOk, "image surface drawn and written as " + std::to_string(png.size()) + " bytes of PNG");

  // The default font map belongs to Pango and is not released below. Its class name at run time
  // tells which font backend was linked in.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  const std::string mapType = G_OBJECT_TYPE_NAME(map);
  const bool pangoOk = width > 0 && height > 0 && mapType.find("Win32") != std::string::npos &&
                       pango_version() == PANGO_VERSION;
  report("pango", pango_version_string(), pangoOk,
         mapType + ", line of " + std::to_string(width) + "x" + std::to_string(height) + " px");

  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void checkHarfbuzz() {
  // No font is needed, as nothing is shaped: HarfBuzz guesses script and direction from the
  // letters alone. Both -1 lengths mean "up to the closing NUL".
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", -1, 0, -1);  // Hebrew "shalom"
  hb_buffer_guess_segment_properties(buffer);
  const bool ok = hb_buffer_get_script(buffer) == HB_SCRIPT_HEBREW &&
                  hb_buffer_get_direction(buffer) == HB_DIRECTION_RTL && hb_version_atleast(HB_VERSION_MAJOR, HB_VERSION_MINOR, HB_VERSION_MICRO);
  hb_buffer_destroy(buffer);
  report("harfbuzz", hb_version_string(), ok, "script and direction of a Hebrew word");
}

void checkFribidi() {
  const bool ok = fribidi_get_bidi_type(0x05D0) == FRIBIDI_TYPE_RTL && fribidi_get_bidi_type('A') == FRIBIDI_TYPE_LTR;
  std::string version = fribidi_version_info;
  // The version text runs over several lines and only the first fits the table. Without a line
  // break find() gives npos, and substr() then keeps the whole text.
  version = version.substr(0, version.find('\n'));
  report("fribidi", version, ok, "bidi types of alef and A");
}

void checkGlib() {
  // glib_check_version() returns null when the linked library suits the header and a message
  // otherwise. The string is 6 bytes but 4 characters: a three-byte arrow, a space and two digits.
  // The type name shows that GObject's type system answers.
  const bool ok = glib_check_version(GLIB_MAJOR_VERSION, GLIB_MINOR_VERSION, GLIB_MICRO_VERSION) == nullptr &&
                  g_utf8_strlen("\xe2\x9e\xa9 17", -1) == 4 && std::strcmp(g_type_name(G_TYPE_OBJECT), "GObject") == 0;
  const std::string version = std::to_string(glib_major_version) + "." + std::to_string(glib_minor_version) + "." +
                              std::to_string(glib_micro_version);
  report("glib", version, ok, "UTF-8 length and the GObject type");
}

void checkPcre2() {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>("^(\\d+)-(\\d+)$"), PCRE2_ZERO_TERMINATED, 0, &error, &offset, nullptr);
  // A pattern that fails to compile leaves code and match null and groups at -1, so the check
  // fails without a match being tried. Both free functions accept null.
  pcre2_match_data* match = code ? pcre2_match_data_create_from_pattern(code, nullptr) : nullptr;
  const int groups = match ? pcre2_match(code, reinterpret_cast<PCRE2_SPTR>("17-21"), 5, 0, 0, match, nullptr) : -1;
  char version[64] = {};
  pcre2_config(PCRE2_CONFIG_VERSION, version);
  // pcre2_match() returns one more than the highest group set: the whole match and two groups make
  // 3.
  report("pcre2", version, groups == 3, "pattern with two groups matched");
  pcre2_match_data_free(match);
  pcre2_code_free(code);
}

// Each argument has its own decimal place, so swapped arguments change the sum: 7, 1, 3 gives 7 +
// 10 + 300 = 317, while 1, 7, 3 would give 371.
int add3(int a, int b, int c) { return a + 10 * b + 100 * c; }

void checkFfi() {
  ffi_cif cif;
  ffi_type* args[3] = {&ffi_type_sint, &ffi_type_sint, &ffi_type_sint};
  int a = 7, b = 1, c = 3;
  void* values[3] = {&a, &b, &c};
  // libffi widens a small integer result to a full ffi_arg, so a plain int here could be written
  // past its end.
  ffi_arg result = 0;
  // The prepared interface keeps a pointer to args rather than a copy, so the array must live
  // until ffi_call() is done.
  const bool prepared = ffi_prep_cif(&cif, FFI_DEFAULT_ABI, 3, &ffi_type_sint, args) == FFI_OK;
  if (prepared) ffi_call(&cif, FFI_FN(add3), &result, values);
  report("libffi", "", prepared && static_cast<int>(result) == 317, "call through a prepared interface");
}

void checkIntl() {
  // Without a catalogue, gettext returns the very string it was given.
  const char* message = "No bets, enter next spin";
  char version[32];
  // The version is packed one byte a part: 0x001605 prints as 0.22.5.
  std::snprintf(version, sizeof version, "%d.%d.%d", libintl_version >> 16, (libintl_version >> 8) & 0xff, libintl_version & 0xff);
  // Compares pointers, not text: an equal string at another address would fail.
  report("libintl", version, gettext(message) == message && libintl_version == LIBINTL_VERSION, "untranslated message");
}

void checkEpoxy() {
  // Needs no GL context, as it only searches the given string. The second call looks for a name
  // that is merely the start of a longer one, which a plain substring search would wrongly find.
  const bool ok = epoxy_extension_in_string("GL_ARB_texture_rg GL_ARB_vertex_array_object", "GL_ARB_texture_rg") &&
                  !epoxy_extension_in_string("GL_ARB_texture_rg_extra", "GL_ARB_texture_rg");
  report("epoxy", "", ok, "extension lookup in a list");
}

void checkSdl() {
  SDL_version compiled;
  SDL_version linked;
  // The macro fills in the header's version, SDL_GetVersion() the linked library's. Neither call
  // needs SDL_Init().
  SDL_VERSION(&compiled);
  SDL_GetVersion(&linked);
  const std::string version = std::to_string(linked.major) + "." + std::to_string(linked.minor) + "." + std::to_string(linked.patch);
  const bool ok = linked.major == compiled.major && linked.minor == compiled.minor && linked.patch == compiled.patch &&
                  std::strcmp(SDL_GetPlatform(), "Windows") == 0;
  report("SDL2", version, ok, std::string("platform ") + SDL_GetPlatform());
}

void checkCurl() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  bool https = false;
  // The protocol list ends with a null pointer.
  for (const char* const* p = info->protocols; *p; ++p) https = https || std::strcmp(*p, "https") == 0;
  // ssl_version is null in a curl built without TLS, so it is tested before the search. Schannel
  // is the TLS library of Windows itself.
  const bool schannel = info->ssl_version && std::strstr(info->ssl_version, "Schannel");
  const bool ok = (info->features & CURL_VERSION_SSL) && (info->features & CURL_VERSION_LIBZ) && https && schannel &&
                  info->version_num == LIBCURL_VERSION_NUM;
  report("curl", info->version, ok, std::string("TLS ") + (info->ssl_version ? info->ssl_version : "none") + ", https, zlib");
}

void checkSqlite() {
  sqlite3* db = nullptr;
  int answer = 0;
  const bool opened = sqlite3_open(":memory:", &db) == SQLITE_OK;
  sqlite3_stmt* statement = nullptr;
  // Each step runs only if the one before succeeded; otherwise answer stays 0 and the check fails.
  if (opened && sqlite3_prepare_v2(db, "SELECT 6 * 7", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW)
    answer = sqlite3_column_int(statement, 0);
  // The statement goes before the connection, since sqlite3_close() refuses to close while one is
  // still open. Finalizing null does nothing, and a failed open can still leave a handle to close.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  // A thread-safety value of 1 means SQLite was compiled in its serialized mode.
  report("sqlite3", sqlite3_libversion(), answer == 42 && sqlite3_threadsafe() == 1 &&
                                              sqlite3_libversion_number() == SQLITE_VERSION_NUMBER,
         "in-memory query");
}

}  // namespace

int main() {
  checkZlib();
  checkPng();
  checkPixman();
  checkCairoAndPango();
  checkHarfbuzz();
  checkFribidi();
  checkGlib();
  checkPcre2();
  checkFfi();
  checkIntl();
  checkEpoxy();
  checkSdl();
  checkCurl();
  checkSqlite();
  std::printf("%s: %d failed\n", failures ? "FAILED" : "ok", failures);
  // The count becomes a plain 0 or 1, so the exit status does not depend on how many checks
  // failed.
  return failures ? 1 : 0;
}
