/*
 * Renders a session's numbers and strings as form text and classifies what the server answers.
 * reportValues copies its input into owned strings, and reportForm pairs them with field names in
 * a fixed order. checkReply works on the answer separately, through views into the caller's
 * buffer, and no function here keeps state between calls.
 */
#include "report/report_form.h"

#ifndef KORVEX_RSS_HOST
#error "KORVEX_RSS_HOST must be defined by the build (CMake cache variable of the same name)"
#endif

namespace korvex::report {

std::string builtInRssHost() { return KORVEX_RSS_HOST; }

std::string chainList(const std::vector<int>& values) {
  std::string s;
  for (int v : values) {
    s += std::to_string(v);
    s += '>';
  }
  return s;
}

std::string versionTag(std::string_view cBot_version) {
  // The length check keeps the unsigned subtraction from wrapping: 19 characters start at 12,
  // while 6 start at 0.
  const std::size_t from = cBot_version.size() >= 7 ? cBot_version.size() - 7 : 0;
  return std::string(cBot_version.substr(from, 5));
}

ReportValues reportValues(const ReportInput& in) {
  return ReportValues{
      .id = std::string(in.id_session),
      .stat = chainList(in.ar_Stat),
      .start = std::to_string(in.cre_start),
      .min = std::to_string(in.cre_min),
      .max = std::to_string(in.cre_max),
      .finish = std::to_string(in.cre_finish),
      .graph = chainList(in.dynamics_ar),
      .debug = std::string(in.debuginfo),
      .ver = versionTag(in.cBot_version),
  };
}

platform::Form reportForm(const ReportValues& v) {
  return {{"id", v.id},         {"stat", v.stat},   {"start", v.start},
          {"min", v.min},       {"max", v.max},     {"finish", v.finish},
          {"graph", v.graph},   {"debug", v.debug}, {"ver", v.ver}};
}

std::string_view trimReply(std::string_view reply) {
  auto blank = [](char c) {
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // trimmed as blanks.
    const auto u = static_cast<unsigned char>(c);
    return u <= 32 || u == 127;
  };
  while (!reply.empty() && blank(reply.front())) reply.remove_prefix(1);
  while (!reply.empty() && blank(reply.back())) reply.remove_suffix(1);
  return reply;
}

ReplyVerdict checkReply(std::string_view reply, std::string_view cBot_version) {
  reply = trimReply(reply);
  if (reply.find(kRetryMarker) != std::string_view::npos) return ReplyVerdict::Retry;
  // With no '|', find returns npos and the whole reply becomes field 0.
  const std::string_view field0 = trimReply(reply.substr(0, reply.find('|')));
  return field0 == cBot_version ? ReplyVerdict::Current : ReplyVerdict::OtherVersion;
}

}  // namespace korvex::report
