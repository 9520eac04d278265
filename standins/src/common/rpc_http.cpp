/*
 * Answers a request whose target is exactly /rpc by handing its body to the dispatcher and sending
 * the returned text back as JSON with status 200.
 */
#include "rpc_http.hpp"

#include <string>
#include <utility>

namespace standins {

HttpHandler rpc_http_handler(const RpcDispatcher& dispatcher) {
  return [&dispatcher](HttpRequest request) -> boost::asio::awaitable<HttpResponse> {
    // The target is checked before the method, so GET /other gets 404 while GET /rpc gets 405.
    if (request.target() != "/rpc") {
      co_return make_response(request, http::status::not_found, "Not found\n", "text/plain");
    }
    if (request.method() != http::verb::post) {
      auto response = make_response(request, http::status::method_not_allowed,
                                    "Use POST for JSON-RPC\n", "text/plain");
      response.set(http::field::allow, "POST");
      co_return response;
    }
    std::string request_body = std::move(request.body());
    std::string body = co_await dispatcher.handle(std::move(request_body));
    co_return make_response(request, http::status::ok, std::move(body), "application/json");
  };
}

}  // namespace standins
