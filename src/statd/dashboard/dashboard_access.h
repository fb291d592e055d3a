// Who may read the dashboard (the page at / and its JSON under /api/). A server bound to 127.0.0.1
// or ::1 shows it to this machine's users without more ado; bound to any other address it shows it
// only to requests that carry the token from --dashboard-token-file, and without such a file not at
// all. The token comes as "Authorization: Bearer TOKEN" (scripts) or as the cookie a browser gets
// by opening /?token=TOKEN once. Without a token, only requests that name this machine in their
// Host header are answered, so that no web page elsewhere can read the dashboard through a host
// name that points here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "statd/http/http_daemon.h"

namespace korvex::statd {

inline constexpr std::string_view kDashboardCookie = "kxdash";
inline constexpr std::size_t kMinTokenLength = 16;

enum class DashboardMode { Open, Token, Off };

struct DashboardAccess {
  DashboardMode mode = DashboardMode::Open;
  std::string token;  // in Token mode
};

// Whether the server only takes connections from this machine.
bool isLoopbackBind(const std::string& bind);

// The token in a file: its first line without surrounding blanks, at least kMinTokenLength
// letters, digits or "-._~+/=". Throws std::runtime_error naming the file and what is wrong (never
// the file's content).
std::string readDashboardToken(const std::filesystem::path& file);

// Open on a loopback address without a token; with a token always Token; else Off.
DashboardAccess dashboardAccess(const std::string& bind, const std::optional<std::string>& token);

enum class DashboardVerdict { Allowed, Unauthorized, Off, ForeignHost };

DashboardVerdict checkDashboardRequest(const DashboardAccess& access, const http::Request& request);

// Whether two texts are equal, taking the same time whatever their first difference.
bool sameSecret(std::string_view a, std::string_view b);

// The token a request carries: its Bearer authorization, else the dashboard cookie.
std::optional<std::string> requestToken(const http::Request& request);

// The log line that says at start where the dashboard is, or why it is off.
std::string dashboardStartLine(const DashboardAccess& access, const std::string& bind, int port);

}  // namespace korvex::statd
