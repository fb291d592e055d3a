// The HTTP port: post an HTML form to a URL and get the response body or an error, without blocking
// the event loop. It knows nothing of reports or versions; the session report is its only user.
// Implementations: http_curl.cpp (libcurl, the program) and http_fake.cpp (scripted, tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvex::platform {

// One name=value pair of a form; a form keeps its pairs in order. Names and values are plain UTF-8
// text: the implementation percent-encodes them.
struct FormField {
  std::string name;
  std::string value;
  bool operator==(const FormField&) const = default;
};
using Form = std::vector<FormField>;

struct HttpPost {
  std::string url;
  Form form;
  std::vector<std::string> headers;  // extra request headers, each "Name: value"
};

// The outcome of one post. ok is false for every failure: no connection, name lookup, time-out,
// a broken transfer, or an HTTP error status (then status holds it). body is the response body as
// received (bytes, not checked for any encoding) and is empty when ok is false.
struct HttpReply {
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
};

struct HttpTimeouts {
  std::chrono::milliseconds connect{3000};  // to establish the connection
  std::chrono::milliseconds total{10000};   // for the whole post, connection included
};

using HttpTicket = std::uint64_t;

class HttpPort {
 public:
  virtual ~HttpPort() = default;

  // Called by the session report at the start of each attempt. Queues the post and returns at once;
  // the transfer advances only inside pump(). The ticket identifies it in take().
  virtual HttpTicket startPost(HttpPost post) = 0;

  // Called on the event loop (the report's network timer) while any post is in flight: moves every
  // transfer on as far as it can and waits at most maxWait for network activity.
  virtual void pump(std::chrono::milliseconds maxWait) = 0;

  // Called by the session report after the loop has run: the reply once the post has ended, after
  // which the ticket is forgotten; nullopt while it is still running. An unknown ticket gives a
  // failed reply.
  virtual std::optional<HttpReply> take(HttpTicket ticket) = 0;
};

// The libcurl implementation: one cookie engine for the life of the port, accepts whatever cookies
// servers set and sends them back on later posts of the same run.
std::shared_ptr<HttpPort> makeCurlHttp(HttpTimeouts timeouts = {});

// The request body libcurl sends for a form: "name=value" pairs joined by "&", every byte other than
// A-Z a-z 0-9 - . _ ~ percent-encoded (UTF-8 text stays UTF-8, byte by byte).
std::string encodeFormCurl(const Form& form);

}  // namespace korvex::platform
