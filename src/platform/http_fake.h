// A scripted HTTP port for tests: each post takes the next scripted reply, ends after a set number
// of pumps and is recorded as it was asked for. Sends nothing anywhere.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "platform/http.h"

namespace korvex::platform {

struct ScriptedReply {
  HttpReply reply = {};
  int pumps = 1;                        // pump() calls the post stays in flight
  std::function<void()> inFlight = {};  // runs at the post's first pump, e.g. a click during the post
};

// The fake port's whole state.
struct FakeHttpState {
  std::deque<ScriptedReply> script;
  std::vector<HttpPost> posts;  // every post, in the order they were started
  std::size_t pumpCount = 0;
  HttpTicket nextTicket = 1;
  struct InFlight {
    ScriptedReply scripted;
    int pumped = 0;
  };
  std::map<HttpTicket, InFlight> inFlight;
};

class FakeHttp final : public HttpPort {
 public:
  // Called by a test before the posts: the next post gets this body with status 200.
  void replyWith(std::string body, int pumps = 1);
  // Called by a test before the posts: the next post fails (status 0: a transport failure).
  void failWith(std::string error, long status = 0, int pumps = 1);
  void push(ScriptedReply scripted) { s_.script.push_back(std::move(scripted)); }

  const std::vector<HttpPost>& posts() const { return s_.posts; }
  std::size_t pumpCount() const { return s_.pumpCount; }
  std::size_t postsInFlight() const;
  std::size_t scriptLeft() const { return s_.script.size(); }

  HttpTicket startPost(HttpPost post) override;
  void pump(std::chrono::milliseconds maxWait) override;
  std::optional<HttpReply> take(HttpTicket ticket) override;

 private:
  FakeHttpState s_;
};

}  // namespace korvex::platform
