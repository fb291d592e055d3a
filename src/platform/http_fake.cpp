/*
 * Plays back scripted replies. startPost() moves the front of the script into a map entry under a
 * fresh ticket, pump() advances each unfinished entry by one, and take() hands the reply out once
 * the count reaches its target. Nothing else moves that count, so a caller must keep pumping until
 * take() returns a value.
 */
#include "platform/http_fake.h"

namespace korvex::platform {

void FakeHttp::replyWith(std::string body, int pumps) {
  push(ScriptedReply{.reply = HttpReply{.ok = true, .status = 200, .body = std::move(body), .error = {}},
                     .pumps = pumps,
                     .inFlight = {}});
}

void FakeHttp::failWith(std::string error, long status, int pumps) {
  push(ScriptedReply{.reply = HttpReply{.ok = false, .status = status, .body = {}, .error = std::move(error)},
                     .pumps = pumps,
                     .inFlight = {}});
}

std::size_t FakeHttp::postsInFlight() const {
  std::size_t n = 0;
  for (const auto& [ticket, f] : s_.inFlight) n += f.pumped < f.scripted.pumps ? 1 : 0;
  return n;
}

HttpTicket FakeHttp::startPost(HttpPost post) {
  s_.posts.push_back(std::move(post));
  const HttpTicket ticket = s_.nextTicket++;
  FakeHttpState::InFlight f;
  if (s_.script.empty()) {
    f.scripted.reply = HttpReply{.ok = false, .status = 0, .body = {}, .error = "no scripted reply"};
    f.scripted.pumps = 0;
  } else {
    f.scripted = std::move(s_.script.front());
    s_.script.pop_front();
  }
  s_.inFlight.emplace(ticket, std::move(f));
  return ticket;
}

void FakeHttp::pump(std::chrono::milliseconds) {
  ++s_.pumpCount;
  // Collect the hooks first: a hook may start posts of its own (a nested report).
  std::vector<std::function<void()>> hooks;
  for (auto& [ticket, f] : s_.inFlight) {
    if (f.pumped >= f.scripted.pumps) continue;
    // A post scripted with 0 pumps never gets here, so its hook does not run.
    if (f.pumped == 0 && f.scripted.inFlight) hooks.push_back(std::move(f.scripted.inFlight));
    ++f.pumped;
  }
  // All counts have moved by now, so a post started by a hook waits for the next pump.
  for (auto& hook : hooks) hook();
}

std::optional<HttpReply> FakeHttp::take(HttpTicket ticket) {
  const auto it = s_.inFlight.find(ticket);
  if (it == s_.inFlight.end()) return HttpReply{.ok = false, .status = 0, .body = {}, .error = "unknown post"};
  if (it->second.pumped < it->second.scripted.pumps) return std::nullopt;
  HttpReply reply = std::move(it->second.scripted.reply);
  // A reply is given once: a second take() of this ticket reports an unknown post.
  s_.inFlight.erase(it);
  return reply;
}

}  // namespace korvex::platform
