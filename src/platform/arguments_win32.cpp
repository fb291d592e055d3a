/*
 * Takes the arguments from the process's wide command line, since argv carries them in the ANSI
 * code page, which may lack some characters. The system splits the line, the program's name is
 * dropped and each other word becomes UTF-8. Only when that split fails is argv copied as it is.
 */
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// CommandLineToArgvW is declared here; windows.h without WIN32_LEAN_AND_MEAN would bring it too.
#include <shellapi.h>

#include <cwchar>

#include "platform/arguments.h"

namespace korvex::platform {

namespace {
std::string utf8(const wchar_t* text) {
  const int length = static_cast<int>(std::wcslen(text));
  if (length == 0) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}
}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  std::vector<std::string> out;
  for (int i = 1; i < count; ++i) out.push_back(utf8(wide[i]));
  // The array and its strings are one block, so one call frees them.
  LocalFree(wide);
  return out;
}

}  // namespace korvex::platform
