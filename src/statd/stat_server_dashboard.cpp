// The dashboard's routes: the page and its files, and the JSON it draws (dashboard_api.h), each
// behind the access check of dashboard_access.h and with headers that let the page run nothing but
// its own scripts.
#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "stat_server.h"
#include "statd/dashboard/dashboard_api.h"
#include "statd/dashboard/web_assets.h"

namespace korvex::statd {

namespace {

// Scripts, styles and requests from this server only; no inline script, no frames, no forms.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

constexpr const char* kNeedsToken =
    "This dashboard needs its access token: open it once as /?token=YOUR_TOKEN (the token is in the file "
    "given to "
    "korvex-statd with --dashboard-token-file).";

void secure(http::Response& res) {
  res.setHeader("Content-Security-Policy", kContentSecurityPolicy);
  res.setHeader("X-Content-Type-Options", "nosniff");
  res.setHeader("X-Frame-Options", "DENY");
  res.setHeader("Referrer-Policy", "no-referrer");
}

void json(http::Response& res, int status, std::string body) {
  res.status = status;
  res.contentType = "application/json; charset=utf-8";
  res.setHeader("Cache-Control", "no-store");
  res.body = std::move(body);
}

void jsonError(http::Response& res, int status, const std::string& message) {
  json(res, status, nlohmann::json{{"error", message}}.dump());
}

void text(http::Response& res, int status, const std::string& message) {
  res.status = status;
  res.contentType = "text/plain; charset=utf-8";
  res.body = message + "\n";
}

void serveAsset(http::Response& res, std::string_view name) {
  const WebAsset* asset = findWebAsset(name);
  if (asset == nullptr) return text(res, 404, "not found");
  res.contentType = std::string(asset->contentType);
  res.setHeader("Cache-Control", "no-cache");
  res.body = std::string(asset->body);
}

// A whole number from 1 to 10^9.
std::optional<std::int64_t> pageNumber(const std::string& s) {
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < 1 || v > 1'000'000'000)
    return std::nullopt;
  return v;
}

}  // namespace

// Every dashboard request and every other read of stored data goes through here.
bool StatServer::admitsRead(const http::Request& req, http::Response& res, bool api) const {
  secure(res);
  const auto refuse = [&](int status, const std::string& message) {
    if (api) {
      jsonError(res, status, message);
    } else {
      text(res, status, message);
    }
  };
  switch (checkDashboardRequest(dashboard_, req)) {
    case DashboardVerdict::Allowed:
      return true;
    case DashboardVerdict::Unauthorized:
      res.setHeader("WWW-Authenticate", "Bearer realm=\"korvex-statd dashboard\"");
      refuse(401, kNeedsToken);
      return false;
    case DashboardVerdict::ForeignHost:
      refuse(403, "the dashboard answers only requests addressed to 127.0.0.1, localhost or [::1]");
      return false;
    case DashboardVerdict::Off:
      refuse(404, "the dashboard is off: korvex-statd listens on " + options_.bind +
                      " and was started without --dashboard-token-file");
      return false;
  }
  return false;
}

void StatServer::dashboardRoutes() {
  http::Server& s = *http_;

  const auto page = [this](const http::Request& req, http::Response& res) {
    // Opened with its token: the browser keeps it as a cookie, and the address loses it.
    if (const std::string* query = req.queryValue("token");
        query != nullptr && dashboard_.mode == DashboardMode::Token) {
      secure(res);
      // A query string reads '+' as a space, but a token holds no spaces: a space here is a '+' of
      // a base64 token pasted as it is, which must open the dashboard as its encoded form does.
      std::string token = *query;
      std::replace(token.begin(), token.end(), ' ', '+');
      if (!sameSecret(token, dashboard_.token)) {
        res.setHeader("WWW-Authenticate", "Bearer realm=\"korvex-statd dashboard\"");
        return text(res, 401, "That is not the dashboard's token.");
      }
      res.status = 303;
      res.setHeader("Location", req.path);
      res.setHeader("Set-Cookie",
                    std::string(kDashboardCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
      res.setHeader("Cache-Control", "no-store");
      return text(res, 303, "See " + req.path);
    }
    if (!admitsRead(req, res, false)) return;
    serveAsset(res, "index.html");
  };
  s.route("GET", "/", page);
  s.route("GET", "/dashboard", page);

  s.routePrefix("GET", "/assets/", [this](const http::Request& req, http::Response& res) {
    if (!admitsRead(req, res, false)) return;
    const std::string name = req.path.substr(std::string_view("/assets/").size());
    if (name == "index.html") return text(res, 404, "not found");
    serveAsset(res, name);
  });

  s.route("GET", "/api/sessions", [this](const http::Request& req, http::Response& res) {
    if (!admitsRead(req, res, true)) return;
    std::int64_t number = 1;
    if (const std::string* p = req.queryValue("page")) {
      const auto n = pageNumber(*p);
      if (!n) return jsonError(res, 400, "page must be a whole number from 1 on");
      number = *n;
    }
    SessionOrder order = SessionOrder::NewestFirst;
    if (const std::string* sort = req.queryValue("sort")) {
      const auto o = dashboard::parseSort(*sort);
      if (!o) return jsonError(res, 400, "sort must be one of -time, time, -spins, spins, -final, final");
      order = *o;
    }
    std::string body;
    if (storeCall(res, [&] { body = dashboard::sessionsJson(*store_, number, order); }))
      json(res, 200, std::move(body));
  });

  s.routePrefix("GET", "/api/sessions/", [this](const http::Request& req, http::Response& res) {
    if (!admitsRead(req, res, true)) return;
    // The library has percent-decoded the path: the rest is the id as stored.
    const std::string id = req.path.substr(std::string_view("/api/sessions/").size());
    std::optional<std::string> body;
    if (!storeCall(res, [&] { body = dashboard::sessionJson(*store_, id); })) return;
    if (!body) return jsonError(res, 404, "no such session");
    json(res, 200, std::move(*body));
  });

  s.route("GET", "/api/wheel", [this](const http::Request& req, http::Response& res) {
    if (!admitsRead(req, res, true)) return;
    std::string body;
    if (storeCall(res, [&] { body = dashboard::wheelJson(*store_); })) json(res, 200, std::move(body));
  });
}

}  // namespace korvex::statd
