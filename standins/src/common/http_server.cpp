#include "common/http_server.hpp"

namespace standins {

HttpResponse make_response(const HttpRequest& request, http::status status, std::string body,
                           std::string content_type) {
  HttpResponse response{status, request.version()};
  response.set(http::field::content_type, content_type);
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

}  // namespace standins
