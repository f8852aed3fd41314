// HTTP of the headless platform: answers from a table the test fills, and keeps every request.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/http.h"

namespace platform {
namespace headless {

class TableHttp : public HttpClient {
 public:
  // The answer to a method and URL; requests with none get status 0 ("no answer").
  std::map<std::pair<std::string, std::string>, HttpAnswer> answers;
  std::vector<HttpRequest> requests;

  void Answer(const std::string& method, const std::string& url, int status,
              const std::string& body) {
    HttpAnswer a;
    a.status = status;
    a.body = body;
    answers[{method, url}] = a;
  }
  HttpAnswer Send(const HttpRequest& r) override;
};

}  // namespace headless
}  // namespace platform
