#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>

#include <fcntl.h>
#include <io.h>

#include "platform/console.h"

namespace korvex::platform {

namespace {
// A stream redirected to a file or a pipe keeps its handle; only one with none goes to the console.
bool hasNoHandle(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  return h == nullptr || h == INVALID_HANDLE_VALUE || GetFileType(h) == FILE_TYPE_UNKNOWN;
}
}  // namespace

void attachParentConsole() {
  const bool toOut = hasNoHandle(STD_OUTPUT_HANDLE);
  const bool toErr = hasNoHandle(STD_ERROR_HANDLE);
  if (!toOut && !toErr) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: nowhere to write
  // freopen keeps the FILE objects, so std::cout and std::cerr (synced with stdio) follow.
  if (toOut) (void)std::freopen("CONOUT$", "w", stdout);
  if (toErr) (void)std::freopen("CONOUT$", "w", stderr);
}

void useBinaryStandardStreams() {
  (void)_setmode(_fileno(stdin), _O_BINARY);
  (void)_setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace korvex::platform
