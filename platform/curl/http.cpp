#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>

namespace platform {

namespace {

struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
  std::uint32_t retryAfterS = 0;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  if (bytes > sink->limit - sink->body.size()) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  static const char kName[] = "retry-after:";
  const std::size_t nameLen = sizeof kName - 1;
  if (bytes > nameLen) {
    std::string line(data, bytes);
    std::string head = line.substr(0, nameLen);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (head == kName) {
      unsigned long v = std::strtoul(line.c_str() + nameLen, nullptr, 10);
      sink->retryAfterS = static_cast<std::uint32_t>(std::min(v, 86400UL));
    }
  }
  return bytes;
}

class CurlHttp : public HttpClient {
 public:
  CurlHttp() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

  HttpAnswer Send(const HttpRequest& r) override {
    HttpAnswer a;
    CURL* c = curl_easy_init();
    if (!c) {
      a.error = "libcurl could not start a request";
      return a;
    }
    Sink sink;
    sink.limit = r.maxAnswerBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    curl_easy_setopt(c, CURLOPT_URL, r.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // threads may call this; no SIGALRM
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutMs));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<std::uint32_t>(r.timeoutMs, 5000)));
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxAnswerBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "mikiwame/1.0");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    if (r.method == "POST") {
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    } else if (r.method != "GET") {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.body.empty()) {
      headers = curl_slist_append(headers, "Content-Type: application/json");
      curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    }
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      a.error = "the answer is larger than " + std::to_string(r.maxAnswerBytes) + " bytes";
      return a;
    }
    if (rc != CURLE_OK) {
      a.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
      return a;
    }
    a.status = static_cast<int>(status);
    a.body = std::move(sink.body);
    a.retryAfterS = sink.retryAfterS;
    return a;
  }
};

}  // namespace

std::unique_ptr<HttpClient> CreateCurlHttp() {
  return std::make_unique<CurlHttp>();
}

}  // namespace platform
