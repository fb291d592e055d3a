// Runs korvex-backtest-plot on a plot request written to a temporary file. The plotter is looked for
// beside the running program (the build tree) and in ../libexec/korvex (an installed tree), never
// on the search path, and is started without a shell.
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "backtest/plot_request.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// POSIX leaves it to the program to declare this variable.
extern char** environ;
#endif

namespace korvex::backtest {

namespace fs = std::filesystem;

#ifndef _WIN32
namespace {

constexpr const char* kPlotter = "korvex-backtest-plot";

fs::path findPlotter() {
  std::error_code ec;
  // The kernel's link names the binary itself, whatever the working directory or argv[0] says.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw std::runtime_error(std::string("cannot find the running program: ") + ec.message());
  const fs::path dir = self.parent_path();
  // The first executable match wins, so a plotter in the same directory goes before the installed
  // one. From /usr/bin the second candidate normalises to
  // /usr/libexec/korvex/korvex-backtest-plot.
  for (const fs::path& candidate : {dir / kPlotter, dir / ".." / "libexec" / "korvex" / kPlotter}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.lexically_normal();
  }
  throw std::runtime_error(std::string("cannot draw plots: ") + kPlotter + " is neither beside " + self.string() +
                           " nor in " + (dir / ".." / "libexec" / "korvex").lexically_normal().string());
}

// A temporary file that is removed when it goes out of scope.
class RequestFile {
 public:
  explicit RequestFile(const std::string& text) {
    std::string name = (fs::temp_directory_path() / "korvex-plot-XXXXXX").string();
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) throw std::runtime_error(std::string("cannot make a temporary file: ") + std::strerror(errno));
    ::close(fd);
    path_ = buffer.data();
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test flushes the stream, so a full disk is noticed here and not by the
    // plotter.
    out.close();
    if (!out) throw std::runtime_error("cannot write the plot's data to " + path_.string());
  }
  ~RequestFile() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  // Two copies would both remove the same file.
  RequestFile(const RequestFile&) = delete;
  RequestFile& operator=(const RequestFile&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

void drawWithPlotter(const PlotRequest& request) {
  const fs::path plotter = findPlotter();
  // Must outlive the wait below, because the plotter reads the file while it runs. It is made
  // after the lookup, so a missing plotter leaves nothing to remove.
  const RequestFile file(toJson(request).dump());
  std::string program = plotter.string();
  std::string argument = file.path().string();
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number instead of setting errno. With no file actions the child
  // shares this program's standard streams.
  if (const int e = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ); e != 0) {
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(e));
  }
  int status = 0;
  // A signal can interrupt the wait; only then is it repeated.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("lost the plotter: ") + std::strerror(errno));
  }
  // Death by a signal counts as failure, as does a non-zero exit code.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("no plot was drawn (" + program + " failed)");
  }
}
#else
void drawWithPlotter(const PlotRequest&) {
  throw std::runtime_error("plots are drawn by the Linux build of korvex-backtest only");
}
#endif

}  // namespace korvex::backtest
