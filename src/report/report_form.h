// The session report's content and the reading of the server's reply: the nine form fields built
// from the session's values, reply trimming, the retry marker and the version check. Pure
// functions; posting and waiting belong to TForm1::bot_server and the HTTP port.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/http.h"

namespace korvex::report {

// Path of the report endpoint below the server's base address.
inline constexpr std::string_view kReportPath = "/kx/gr17tramniUTF.php";
// A reply containing this anywhere asks for the report again; a failed post counts as this reply.
inline constexpr std::string_view kRetryMarker = "500SIE";
inline constexpr std::string_view kAcceptHeader =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";

// The statistics server's base address this build was configured with (CMake KORVEX_RSS_HOST).
std::string builtInRssHost();

// What one report says about the session.
struct ReportInput {
  std::string_view id_session;
  const std::vector<int>& ar_Stat;      // spin history, oldest first
  int cre_start = 0, cre_min = 0, cre_max = 0, cre_finish = 0;
  const std::vector<int>& dynamics_ar;  // overall credit series
  std::string_view debuginfo;
  std::string_view cBot_version;
};

// The values of the nine fields, already as text.
struct ReportValues {
  std::string id, stat, start, min, max, finish, graph, debug, ver;
  bool operator==(const ReportValues&) const = default;
};

ReportValues reportValues(const ReportInput& in);

// The form in the order the server reads it: id, stat, start, min, max, finish, graph, debug, ver.
platform::Form reportForm(const ReportValues& values);

// Each number in decimal followed by ">": {17, 0, 32} → "17>0>32>", {} → "".
std::string chainList(const std::vector<int>& values);

// Five characters of the version string starting at the seventh from its end: the first five of
// the build tag ("v 17.4.2021-Qm7tW2p" → "Qm7tW"); shorter strings give what there is.
std::string versionTag(std::string_view cBot_version);

// Drops leading and trailing blanks and control characters (bytes 0-32 and 127).
std::string_view trimReply(std::string_view reply);

enum class ReplyVerdict {
  Retry,         // the retry marker is in the reply
  Current,       // field 0 is this program's version
  OtherVersion,  // anything else, an empty reply included
};

// Reads a reply body (trimmed here): the retry marker anywhere wins; otherwise field 0 (the text
// before the first "|"), trimmed, is compared byte for byte with the version.
ReplyVerdict checkReply(std::string_view reply, std::string_view cBot_version);

}  // namespace korvex::report
