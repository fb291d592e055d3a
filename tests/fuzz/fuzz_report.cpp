// Fuzz target: the report's reply check and form encoder. The reply check must give one verdict
// for any bytes and agree with its definition (the retry marker anywhere wins, else field 0 is
// the version). The form is built from values out of the bytes, encoded as the HTTP port sends
// it, and read back by the statistics server's decoder: what the server accepts must be exactly
// what was sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "platform/http.h"
#include "report/report_form.h"
#include "statd/stat_server.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "report fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korvex;
  FuzzedDataProvider in(data, size);
  const std::string version = in.ConsumeBool() ? "v 17.4.2021-Qm7tW2p" : in.ConsumeRandomLengthString(24);
  const std::string reply = in.ConsumeRandomLengthString(256);

  const auto verdict = report::checkReply(reply, version);
  const std::string_view trimmed = report::trimReply(reply);
  check(report::trimReply(trimmed) == trimmed, "trimming twice trims more");
  if (reply.find(report::kRetryMarker) != std::string::npos) {
    check(verdict == report::ReplyVerdict::Retry, "the retry marker is not a retry");
  } else if (verdict == report::ReplyVerdict::Current) {
    check(trimmed.substr(0, trimmed.find('|')).find(report::trimReply(version)) != std::string_view::npos,
          "a reply without the version counts as current");
  }

  const std::string id = in.ConsumeRandomLengthString(80);
  std::vector<int> stat, graph;
  for (int n = in.ConsumeIntegralInRange(0, 40); n > 0; --n) stat.push_back(in.ConsumeIntegralInRange(0, 36));
  for (int n = in.ConsumeIntegralInRange(0, 40); n > 0; --n) graph.push_back(in.ConsumeIntegral<int>());
  const int start = in.ConsumeIntegral<int>(), lo = in.ConsumeIntegral<int>(), hi = in.ConsumeIntegral<int>(),
            finish = in.ConsumeIntegral<int>();
  const std::string debug = in.ConsumeRandomLengthString(512);
  const report::ReportValues values = report::reportValues({.id_session = id,
                                                            .ar_Stat = stat,
                                                            .cre_start = start,
                                                            .cre_min = lo,
                                                            .cre_max = hi,
                                                            .cre_finish = finish,
                                                            .dynamics_ar = graph,
                                                            .debuginfo = debug,
                                                            .cBot_version = version});
  const platform::Form form = report::reportForm(values);
  check(form.size() == 9, "the form has not nine fields");
  const std::string body = platform::encodeFormCurl(form);
  for (char c : body) {
    const auto u = static_cast<unsigned char>(c);
    check(u > 32 && u < 127 && c != ' ', "the encoded form holds a byte that must be escaped");
  }
  const auto parsed = statd::parseReportForm(body);
  if (const auto* r = std::get_if<statd::ReportForm>(&parsed)) {
    check(r->id == values.id && r->stat == values.stat && r->graph == values.graph && r->debug == values.debug &&
              r->ver == values.ver,
          "the server reads back other text than was sent");
    check(std::to_string(r->start) == values.start && std::to_string(r->finish) == values.finish,
          "the server reads back other numbers than were sent");
  } else {
    // Refused only for what the server's rules refuse: an id it does not take, or a version tag
    // with control characters.
    const std::string& why = std::get<std::string>(parsed);
    check(why.find("\"id\"") != std::string::npos || why.find("\"ver\"") != std::string::npos,
          ("the server refused a form the program sends: " + why).c_str());
  }
  return 0;
}
