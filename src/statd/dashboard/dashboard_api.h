// The dashboard's JSON answers, read from the report store: a page of the sessions table with the
// totals, one session with its results and credit series, and the fairness of the wheel.
//
// src/statd/dashboard/ is the dashboard without its routes: this JSON, who may read it
// (dashboard_access.h), the fairness figures (wheel_fairness.h) and the page with its files (web/,
// built into the program as web_assets.h). It reads reports through the store's port alone
// (statd/store/report_store.h, never an implementation) and requests as statd/http/ hands them
// over; it includes nothing of StatServer, which installs its routes (stat_server_dashboard.cpp).
// Library korvex_statd_dashboard.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statd/store/report_store.h"

namespace korvex::statd::dashboard {

inline constexpr std::int64_t kPageSize = 50;
// The totals' curve has at most this many points; with up to kFullGraphSessions sessions it is
// made of their whole credit series, beyond that of one point per session's end.
inline constexpr std::size_t kCurvePoints = 2000;
inline constexpr std::int64_t kFullGraphSessions = 200;

// "-time" (the default), "time", "-spins", "spins", "-final", "final": a leading "-" sorts the
// largest or newest first.
std::optional<SessionOrder> parseSort(std::string_view text);
std::string_view sortName(SessionOrder order);

// GET /api/sessions?page=&sort=: the page (1 on) in the order, with the totals.
std::string sessionsJson(ReportStore& store, std::int64_t page, SessionOrder order);
// GET /api/sessions/{id}; nothing when there is no such session.
std::optional<std::string> sessionJson(ReportStore& store, const std::string& id);
// GET /api/wheel.
std::string wheelJson(ReportStore& store);

// The credit curve of all sessions laid end to end, as (spins so far, net credit so far): each
// session's credit series taken from its start, or one point per session's end.
struct Curve {
  std::vector<std::int64_t> spins, credit;
};
Curve endToEndCurve(const std::vector<SessionCurve>& sessions, bool withGraphs);
// At most `points` points: the lowest and the highest of each of points / 2 runs of the curve,
// and always its first and last point.
Curve thinned(const Curve& curve, std::size_t points);

// "n>n>...n>" as numbers (a chain the report form has checked).
std::vector<std::int64_t> chainValues(std::string_view chain);

}  // namespace korvex::statd::dashboard
