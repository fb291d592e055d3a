/*
 * Resolves the kernel's link to the running binary; a failed read gives an empty path, not an
 * exception.
 */
#include "platform/self_path.h"

namespace korvex::platform {

std::filesystem::path executablePath() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace korvex::platform
