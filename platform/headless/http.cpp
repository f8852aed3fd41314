#include "platform/headless/http.h"

namespace platform {
namespace headless {

HttpAnswer TableHttp::Send(const HttpRequest& r) {
  requests.push_back(r);
  auto it = answers.find({r.method, r.url});
  HttpAnswer a;
  if (it == answers.end()) {
    a.error = "no answer from " + r.url;
  } else if (it->second.body.size() > r.maxAnswerBytes) {
    // As the desktop's: an answer over its bound is a failure, never a cut body.
    a.error = "the answer is larger than " + std::to_string(r.maxAnswerBytes) + " bytes";
  } else {
    a = it->second;
  }
  return a;
}

}  // namespace headless
}  // namespace platform
