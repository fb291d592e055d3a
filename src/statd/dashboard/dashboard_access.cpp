/*
 * Decides who may see the dashboard. At start the bind address and an optional token from a file
 * become a DashboardAccess, whose mode then settles each request: refused outright, matched
 * against the token, or judged by its Host header. The token is checked for length and characters
 * when it is read from the file, so the request check only compares. Nothing here keeps state
 * between calls.
 */
#include "dashboard_access.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/path_text.h"

namespace korvex::statd {

namespace {

// The cast matters because isalnum is undefined for negative char values. Blanks and ';' are not
// in the set, so a token passes through the cookie splitting in requestToken in one piece.
bool tokenCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
         std::string_view("-._~+/=").find(c) != std::string_view::npos;
}

// The result is a view into the caller's text, which must outlive it. A '\r' is dropped at the end
// only, which covers files with CRLF line ends.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The host of a Host header: "name", "name:port", "[v6]" or "[v6]:port".
std::string hostName(std::string_view host) {
  host = trimmed(host);
  // A bracketed IPv6 address has colons of its own, so it is cut after ']' and not at the first
  // ':'. "[::1]:8080" gives "[::1]" and "LocalHost:8080" gives "localhost".
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    return std::string(host.substr(0, close == std::string_view::npos ? host.size() : close + 1));
  }
  std::string out(host.substr(0, host.find(':')));
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool isLoopbackBind(const std::string& bind) {
  return bind == "127.0.0.1" || bind == "::1";
}

std::string readDashboardToken(const std::filesystem::path& file) {
  const std::string name = platform::textOfPath(file);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  // A lookup that fails for another reason, such as a denied folder, also ends here; `ec` then
  // supplies the reason for the message.
  if (!std::filesystem::exists(status)) {
    throw std::runtime_error("cannot read the dashboard token file " + name + ": " +
                             (ec ? ec.message() : std::string("no such file")));
  }
  // Opening a folder as a file can succeed on some systems, and the failure would then show up as
  // a complaint about the token's length.
  if (std::filesystem::is_directory(status)) {
    throw std::runtime_error("cannot read the dashboard token file " + name + ": it is a folder");
  }
  // Cleared first so that the message below cannot report an error left over from an earlier call.
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::runtime_error(
        "cannot read the dashboard token file " + name + ": " +
        (errno != 0 ? std::string(std::strerror(errno)) : std::string("cannot open it")));
  }
  std::string line;
  // Later lines are ignored. An empty file leaves `line` empty, which the length check refuses.
  std::getline(in, line);
  const std::string_view token = trimmed(line);
  if (token.size() < kMinTokenLength || !std::all_of(token.begin(), token.end(), tokenCharacter)) {
    throw std::runtime_error("the dashboard token file " + name + " must hold one line of at least " +
                             std::to_string(kMinTokenLength) + " letters, digits or - . _ ~ + / =");
  }
  return std::string(token);
}

DashboardAccess dashboardAccess(const std::string& bind, const std::optional<std::string>& token) {
  if (token) return {DashboardMode::Token, *token};
  return {isLoopbackBind(bind) ? DashboardMode::Open : DashboardMode::Off, {}};
}

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;  // the length alone gives nothing away worth hiding
  // Collects the differing bits of all byte pairs, so the loop has no early exit that would reveal
  // where the first difference lies.
  unsigned diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  return diff == 0;
}

std::optional<std::string> requestToken(const http::Request& request) {
  const std::string authorization = request.header("Authorization");  // header() gives a copy: keep it
  const std::string_view auth = trimmed(authorization);
  // "Bearer " is 7 characters, and since `auth` is trimmed, more than 7 means a token follows. A
  // Bearer header wins even when its token is wrong: the cookie is then not looked at.
  if (auth.size() > 7 && (auth.substr(0, 7) == "Bearer " || auth.substr(0, 7) == "bearer ")) {
    return std::string(trimmed(auth.substr(7)));
  }
  const std::string cookieHeader = request.header("Cookie");
  std::string_view cookies = cookieHeader;
  while (!cookies.empty()) {
    const std::size_t semi = cookies.find(';');
    const std::string_view part = trimmed(cookies.substr(0, semi));
    cookies = semi == std::string_view::npos ? std::string_view() : cookies.substr(semi + 1);
    // The size test comes first so that the index of '=' is in range. Requiring '=' right after
    // the name keeps "kxdash2=..." from matching "kxdash".
    if (part.size() > kDashboardCookie.size() &&
        part.substr(0, kDashboardCookie.size()) == kDashboardCookie && part[kDashboardCookie.size()] == '=') {
      return std::string(part.substr(kDashboardCookie.size() + 1));
    }
  }
  return std::nullopt;
}

DashboardVerdict checkDashboardRequest(const DashboardAccess& access, const http::Request& request) {
  switch (access.mode) {
    case DashboardMode::Off:
      return DashboardVerdict::Off;
    case DashboardMode::Token: {
      const std::optional<std::string> token = requestToken(request);
      return token && sameSecret(*token, access.token) ? DashboardVerdict::Allowed
                                                       : DashboardVerdict::Unauthorized;
    }
    case DashboardMode::Open: {
      const std::string host = request.header("Host");
      if (host.empty()) return DashboardVerdict::Allowed;  // HTTP/1.0 without one: no browser
      const std::string name = hostName(host);
      return name == "127.0.0.1" || name == "localhost" || name == "[::1]" ? DashboardVerdict::Allowed
                                                                           : DashboardVerdict::ForeignHost;
    }
  }
  // Reached only by a mode value outside the enum; it refuses, as Off does.
  return DashboardVerdict::Off;
}

std::string dashboardStartLine(const DashboardAccess& access, const std::string& bind, int port) {
  const std::string host = bind.find(':') != std::string::npos ? "[" + bind + "]" : bind;
  const std::string address = "http://" + host + ":" + std::to_string(port) + "/";
  switch (access.mode) {
    case DashboardMode::Open:
      return "dashboard at " + address;
    case DashboardMode::Token:
      return "dashboard at " + address + " for holders of the token in --dashboard-token-file (open " +
             address + "?token=... once)";
    case DashboardMode::Off:
      break;
  }
  return "dashboard off: bound to " + bind +
         ", the dashboard is shown only with --dashboard-token-file FILE (or on 127.0.0.1)";
}

}  // namespace korvex::statd
