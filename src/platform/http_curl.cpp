// The HTTP port on libcurl's multi interface: posts run while the event loop keeps turning, one
// easy handle per post (created for the attempt, released after it), one cookie store shared by
// all posts of the port's life.
#include <curl/curl.h>

#include <map>
#include <stdexcept>

#include "platform/http.h"

namespace korvex::platform {

namespace {

// A reply larger than this is not a report reply; the transfer fails instead of growing memory.
constexpr std::size_t kMaxReplyBytes = 1 << 20;

void initCurlOnce() {
  static const CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (rc != CURLE_OK) throw std::runtime_error("http: libcurl failed to initialise");
}

// One post in flight or finished but not yet taken.
struct Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string requestBody;  // libcurl reads it in place during the transfer
  std::string response;
  bool tooLarge = false;
  char errorText[CURL_ERROR_SIZE] = {};
  std::optional<HttpReply> reply;  // set once the transfer has ended
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (t->response.size() + n > kMaxReplyBytes) {
    t->tooLarge = true;
    return 0;  // makes libcurl fail the transfer
  }
  t->response.append(data, n);
  return n;
}

// The port's whole state.
struct CurlHttpState {
  CURLM* multi = nullptr;
  CURLSH* share = nullptr;  // the cookie store every easy handle of this port uses
  HttpTimeouts timeouts;
  HttpTicket nextTicket = 1;
  std::map<HttpTicket, Transfer> transfers;
};

class CurlHttp final : public HttpPort {
 public:
  explicit CurlHttp(HttpTimeouts timeouts) {
    initCurlOnce();
    s_.timeouts = timeouts;
    s_.multi = curl_multi_init();
    s_.share = curl_share_init();
    if (s_.multi == nullptr || s_.share == nullptr) {
      release();
      throw std::runtime_error("http: libcurl could not create its handles");
    }
    curl_share_setopt(s_.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }
  CurlHttp(const CurlHttp&) = delete;
  CurlHttp& operator=(const CurlHttp&) = delete;
  ~CurlHttp() override { release(); }

  HttpTicket startPost(HttpPost post) override {
    const HttpTicket ticket = s_.nextTicket++;
    Transfer& t = s_.transfers[ticket];
    t.requestBody = encodeFormCurl(post.form);
    t.easy = curl_easy_init();
    if (t.easy == nullptr) {
      t.reply = HttpReply{.ok = false, .status = 0, .body = {}, .error = "libcurl could not create a handle"};
      return ticket;
    }
    for (const std::string& h : post.headers) t.headers = curl_slist_append(t.headers, h.c_str());

    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, post.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.requestBody.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.requestBody.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(e, CURLOPT_SHARE, s_.share);
    curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);  // an HTTP error status fails the post
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s_.timeouts.connect.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(s_.timeouts.total.count()));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(e, CURLOPT_PRIVATE, reinterpret_cast<void*>(static_cast<std::uintptr_t>(ticket)));

    if (curl_multi_add_handle(s_.multi, e) != CURLM_OK) finish(t, CURLE_FAILED_INIT);
    return ticket;
  }

  void pump(std::chrono::milliseconds maxWait) override {
    if (!anyRunning()) return;
    perform();
    if (maxWait.count() > 0 && anyRunning()) {
      curl_multi_poll(s_.multi, nullptr, 0, static_cast<int>(maxWait.count()), nullptr);
      perform();
    }
  }

  std::optional<HttpReply> take(HttpTicket ticket) override {
    const auto it = s_.transfers.find(ticket);
    if (it == s_.transfers.end()) {
      return HttpReply{.ok = false, .status = 0, .body = {}, .error = "unknown post"};
    }
    if (!it->second.reply) return std::nullopt;
    HttpReply reply = std::move(*it->second.reply);
    s_.transfers.erase(it);
    return reply;
  }

 private:
  bool anyRunning() const {
    for (const auto& [ticket, t] : s_.transfers) {
      if (!t.reply) return true;
    }
    return false;
  }

  void perform() {
    int running = 0;
    curl_multi_perform(s_.multi, &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(s_.multi, &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      void* priv = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &priv);
      const auto ticket = static_cast<HttpTicket>(reinterpret_cast<std::uintptr_t>(priv));
      const auto it = s_.transfers.find(ticket);
      if (it != s_.transfers.end()) finish(it->second, msg->data.result);
    }
  }

  // Ends a transfer: records its reply and releases its handle and headers.
  void finish(Transfer& t, CURLcode result) {
    HttpReply reply;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    reply.status = status;
    if (result == CURLE_OK) {
      reply.ok = true;
      reply.body = std::move(t.response);
    } else if (t.tooLarge) {
      reply.error = "reply larger than 1 MiB";
    } else {
      reply.error = t.errorText[0] != '\0' ? std::string(t.errorText) : curl_easy_strerror(result);
    }
    detach(t);
    t.reply = std::move(reply);
  }

  void detach(Transfer& t) {
    if (t.easy != nullptr) {
      curl_multi_remove_handle(s_.multi, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
    t.response.clear();
    t.response.shrink_to_fit();
    t.requestBody.clear();
  }

  void release() {
    for (auto& [ticket, t] : s_.transfers) detach(t);
    s_.transfers.clear();
    if (s_.multi != nullptr) curl_multi_cleanup(s_.multi);
    if (s_.share != nullptr) curl_share_cleanup(s_.share);
    s_.multi = nullptr;
    s_.share = nullptr;
  }

  CurlHttpState s_;
};

}  // namespace

std::shared_ptr<HttpPort> makeCurlHttp(HttpTimeouts timeouts) { return std::make_shared<CurlHttp>(timeouts); }

std::string encodeFormCurl(const Form& form) {
  initCurlOnce();
  std::string body;
  auto append = [&body](const std::string& text) {
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    if (escaped == nullptr) throw std::runtime_error("http: libcurl could not encode a form field");
    body += escaped;
    curl_free(escaped);
  };
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (i > 0) body += '&';
    append(form[i].name);
    body += '=';
    append(form[i].value);
  }
  return body;
}

}  // namespace korvex::platform
