/*
 * Sends one HTTP request at a time through a libcurl opened at run time. The first request loads
 * the library once for the whole process; every request then makes its own handle, collects the
 * answer through two callbacks into a Sink on its stack, and frees the handle before it returns.
 * Failures come back as text in the answer's error. Anything libcurl is given a pointer to must
 * outlive the transfer, which is why those objects are locals of Send or belong to the request.
 */
#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace platform {

namespace {

// libcurl, and the two dozen TLS and protocol libraries it brings, are opened at the first
// request rather than linked: a player who never switches the world ranking on never waits for
// them at start-up.
struct Curl {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
  void (*slist_free_all)(curl_slist*) = nullptr;
};

// Leaves f null and names the missing function when the library lacks it. The caller chains these
// with &&, so the first one missing is the one reported.
template <typename F>
bool Lookup(void* library, const char* name, F& f, std::string& error) {
  // The bits are copied because C++ does not promise a cast from an object pointer to a function
  // pointer.
  if (void* symbol = dlsym(library, name)) std::memcpy(&f, &symbol, sizeof symbol);
  if (!f) error = std::string("libcurl has no ") + name;
  return f != nullptr;
}

// Null, with the reason, when libcurl cannot be opened; opened once, kept to the end.
const Curl* LoadCurl(std::string& error) {
  static Curl curl;
  static std::string failed;
  static std::once_flag once;
  // Threads arriving together wait here until one has finished. A failure counts as done too: it
  // is not tried again, and later calls get the same stored reason.
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      failed = std::string("libcurl cannot be loaded: ") + (why ? why : "not found");
      return;
    }
    // Filled in a local first, so the shared table is either complete or entirely null, and
    // testing easy_init alone tells which.
    Curl c;
    const bool whole = Lookup(library, "curl_global_init", c.global_init, failed) &&
                       Lookup(library, "curl_easy_init", c.easy_init, failed) &&
                       Lookup(library, "curl_easy_setopt", c.easy_setopt, failed) &&
                       Lookup(library, "curl_easy_perform", c.easy_perform, failed) &&
                       Lookup(library, "curl_easy_getinfo", c.easy_getinfo, failed) &&
                       Lookup(library, "curl_easy_cleanup", c.easy_cleanup, failed) &&
                       Lookup(library, "curl_easy_strerror", c.easy_strerror, failed) &&
                       Lookup(library, "curl_slist_append", c.slist_append, failed) &&
                       Lookup(library, "curl_slist_free_all", c.slist_free_all, failed);
    if (!whole) return;
    // Must come before any handle is made; inside call_once it cannot run twice or beside another
    // request's start.
    c.global_init(CURL_GLOBAL_DEFAULT);
    curl = c;
  });
  if (!curl.easy_init) {
    error = failed;
    return nullptr;
  }
  return &curl;
}

// What the callbacks gather for one request.
struct Sink {
  std::string body;
  std::size_t limit = 0;
  bool tooLarge = false;
  std::uint32_t retryAfterS = 0;
};

// May run many times per answer, each time with the next piece. Returning less than it was given
// makes libcurl abandon the transfer.
std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  // The body never grows past the limit, so this subtraction cannot wrap. With a limit of 100 and
  // 60 bytes held, a piece of 41 is refused whole and the body stays at 60.
  if (bytes > sink->limit - sink->body.size()) {
    sink->tooLarge = true;
    return 0;  // stops the transfer
  }
  sink->body.append(data, bytes);
  return bytes;
}

// Called for each header line. The line has no terminating zero, so it is copied into a string
// before being searched and parsed.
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
      // Leading blanks are skipped and parsing stops at the first non-digit: "Retry-After: 120"
      // gives 120, while a date in words gives 0. The cap also makes the value fit 32 bits.
      unsigned long v = std::strtoul(line.c_str() + nameLen, nullptr, 10);
      sink->retryAfterS = static_cast<std::uint32_t>(std::min(v, 86400UL));
    }
  }
  return bytes;
}

class CurlHttp : public HttpClient {
 public:
  HttpAnswer Send(const HttpRequest& r) override {
    HttpAnswer a;
    const Curl* lib = LoadCurl(a.error);
    if (!lib) return a;
    CURL* c = lib->easy_init();
    if (!c) {
      a.error = "libcurl could not start a request";
      return a;
    }
    Sink sink;
    sink.limit = r.maxAnswerBytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    lib->easy_setopt(c, CURLOPT_URL, r.url.c_str());
    lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is handed back to the caller as its 3xx status.
    lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // threads may call this; no SIGALRM
    lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r.timeoutMs));
    // Connecting gets at most 5 seconds of the total: a timeout of 20000 gives 5000 here, one of
    // 3000 stays 3000.
    lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::min<std::uint32_t>(r.timeoutMs, 5000)));
    // Refuses an answer whose announced length is too large before any of it arrives; OnBody
    // catches those that announce none.
    lib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxAnswerBytes));
    lib->easy_setopt(c, CURLOPT_USERAGENT, "mikiwame/1.0");
    // Set to an empty string beforehand, so that below an empty buffer means libcurl wrote no
    // detail.
    lib->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    lib->easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    lib->easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    lib->easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    if (r.method == "POST") {
      lib->easy_setopt(c, CURLOPT_POST, 1L);
      // libcurl keeps this pointer and does not copy the body, so r must stay unchanged until the
      // transfer ends. The explicit size lets the body hold zero bytes.
      lib->easy_setopt(c, CURLOPT_POSTFIELDS, r.body.data());
      lib->easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    } else if (r.method != "GET") {
      lib->easy_setopt(c, CURLOPT_CUSTOMREQUEST, r.method.c_str());
    }
    if (!r.body.empty()) {
      headers = lib->slist_append(headers, "Content-Type: application/json");
      lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    }
    CURLcode rc = lib->easy_perform(c);
    long status = 0;
    // The status has to be read while the handle still exists.
    lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The header list is used during the transfer and so is freed only now; it is null when there
    // was no body.
    lib->slist_free_all(headers);
    lib->easy_cleanup(c);
    // Tested before the general case, since a transfer stopped by OnBody would otherwise be
    // reported as a write error.
    if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
      a.error = "the answer is larger than " + std::to_string(r.maxAnswerBytes) + " bytes";
      return a;
    }
    if (rc != CURLE_OK) {
      a.error = errbuf[0] ? errbuf : lib->easy_strerror(rc);
      return a;
    }
    // Any HTTP status, 404 or 500 included, counts as an answer; `error` is for requests that got
    // none.
    a.status = static_cast<int>(status);
    a.body = std::move(sink.body);
    a.retryAfterS = sink.retryAfterS;
    return a;
  }
};

}  // namespace

// Does not open libcurl; that waits for the first Send.
std::unique_ptr<HttpClient> CreateCurlHttp() {
  return std::make_unique<CurlHttp>();
}

}  // namespace platform
