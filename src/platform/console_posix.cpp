/*
 * Both bodies are empty: POSIX streams have no text mode to switch off.
 */
#include "platform/console.h"

namespace korvex::platform {

void attachParentConsole() {}
void useBinaryStandardStreams() {}

}  // namespace korvex::platform
