// The session report: bot_server posts the nine-field form to the statistics server, retries a
// failed attempt, and reads the version check from the reply. The post runs on the HTTP port's
// non-blocking interface while the event loop keeps turning, so the scene goes on animating and
// input goes on arriving; the tab gates stay shut through busy_bot meanwhile. Before the first
// attempt of the first report the program may start its own server (startOwnServer); when no
// server answers at all, the user is told on standard error which address and why.
#include <chrono>
#include <ostream>
#include <string>

#include "app/tform1.h"
#include "report/report_form.h"
#include "session/messages.h"

namespace korvex::app {

namespace {
using namespace std::chrono_literals;

constexpr int kReportAttempts = 3;
constexpr std::chrono::milliseconds kAttemptPause = 1s;
// While a post is in flight a timer tick moves it on; the tick waits this long at most for the
// network, so the loop still draws its frames.
constexpr std::chrono::milliseconds kNetTick = 10ms;
constexpr std::chrono::milliseconds kNetWait = 4ms;
// How long the first report waits for a server it started to listen (it takes some milliseconds).
constexpr std::chrono::milliseconds kOwnServerWait = 5s;
}  // namespace

void TForm1::tell(const std::string& line) {
  if (diagnostics_ != nullptr) *diagnostics_ << "korvex: " << line << "\n" << std::flush;
}

// Starts the statistics server when the address is the built-in one and nothing answers there,
// then turns the loop until it listens, so the report's first attempt finds it.
void TForm1::startOwnServer() {
  std::string note;
  if (!selfStart_->begin(note)) return;
  tell(note);
  if (!rt_.loop.runUntil([this] { return selfStart_->answers(); }, kOwnServerWait)) {
    selfStart_->noAnswerWithin(kOwnServerWait);
  }
}

// One attempt: starts the post and turns the event loop until it has ended.
platform::HttpReply TForm1::postReport(const platform::Form& form) {
  if (botNetTimer_ == nullptr) {
    botNetTimer_ = &rt_.loop.addTimer("TimerBotNet", kNetTick, false, [this] {
      if (http_) http_->pump(kNetWait);
    });
  }
  platform::HttpPost post{.url = RSS_host + std::string(report::kReportPath),
                          .form = form,
                          .headers = {std::string(report::kAcceptHeader)}};
  const platform::HttpTicket ticket = http_->startPost(std::move(post));
  http_->pump(0ms);  // let the connection start before the loop idles
  ++botPosts_;
  botNetTimer_->setEnabled(true);
  std::optional<platform::HttpReply> reply;
  while (!(reply = http_->take(ticket))) rt_.loop.yield();
  if (--botPosts_ == 0) botNetTimer_->setEnabled(false);
  return std::move(*reply);
}

void TForm1::bot_server() {
  animLogoE();
  if (cBot_con <= 0 || !http_) {
    true_bot = 1;
    return;
  }
  const report::ReportValues values = report::reportValues({
      .id_session = id_session,
      .ar_Stat = engine.ar_Stat,
      .cre_start = engine.Bets_OVERALL.cre_start,
      .cre_min = engine.Bets_OVERALL.cre_min,
      .cre_max = engine.Bets_OVERALL.cre_max,
      .cre_finish = engine.Bets_OVERALL.cre_finish,
      .dynamics_ar = engine.Bets_OVERALL.dynamics_ar,
      .debuginfo = engine.debuginfo,
      .cBot_version = cBot_version,
  });

  // busy_bot stays 1 until the outermost of any nested reports has its answer.
  ++botReports_;
  busy_bot = 1;
  if (selfStart_ && !selfStartTried_) {
    selfStartTried_ = true;
    startOwnServer();
  }
  std::string reply(report::kRetryMarker);
  std::string lastError;
  for (int attempt = 0; attempt < kReportAttempts && report::checkReply(reply, cBot_version) ==
                                                         report::ReplyVerdict::Retry;
       ++attempt) {
    if (attempt > 0) rt_.loop.runUntil([] { return false; }, kAttemptPause);
    const platform::HttpReply r = postReport(report::reportForm(values));
    if (r.ok) {
      reply = std::string(report::trimReply(r.body));
      processMessages();
    } else {
      reply = std::string(report::kRetryMarker);
      lastError = !r.error.empty() ? r.error : "HTTP status " + std::to_string(r.status);
      ShowMessageAds(std::string(session::kCheckConnection));
      processMessages();
    }
  }
  if (--botReports_ == 0) busy_bot = 0;

  true_bot = 0;
  switch (report::checkReply(reply, cBot_version)) {
    case report::ReplyVerdict::Retry:
      ShowMessageAds(session::notConnectMessage());
      if (!unansweredTold_ && !lastError.empty()) {
        unansweredTold_ = true;
        tell(unansweredServerMessage(RSS_host, lastError, selfStart_ ? selfStart_->failure() : ""));
      }
      break;
    case report::ReplyVerdict::Current:
      true_bot = 1;
      break;
    case report::ReplyVerdict::OtherVersion:
      ShowMessageAds(session::downloadMessage());
      break;
  }
}

}  // namespace korvex::app
