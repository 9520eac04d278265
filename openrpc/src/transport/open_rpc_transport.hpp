#pragma once
// One peer (a Unix socket path) and its request counter; every call is one JSON-RPC request on
// a fresh connection.

#include "error/open_rpc_error.hpp"
#include "transport/http_post_unix.hpp"
#include "transport/json_rpc.hpp"

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace openrpc {

class OpenRpcTransport {
 public:
  // Checks that `socket_path` accepts a connection (and closes it again) and returns a
  // transport for it. Throws OpenRpcError (Connection).
  static boost::asio::awaitable<OpenRpcTransport> unix_socket(std::string socket_path);

  OpenRpcTransport(OpenRpcTransport&& other) noexcept
      : socket_path_(std::move(other.socket_path_)),
        request_path_(std::move(other.request_path_)),
        next_id_(other.next_id_.load()) {}
  OpenRpcTransport(const OpenRpcTransport&) = delete;
  OpenRpcTransport& operator=(const OpenRpcTransport&) = delete;

  const std::string& socket_path() const { return socket_path_; }

  template <class R, class P>
  boost::asio::awaitable<R> call(std::string_view method, P params) {
    JsonRpcRequest<P> request{"2.0", std::string(method), std::move(params), next_id_.fetch_add(1)};
    co_return co_await call_unix_http<R>(request);
  }

  template <class R, class P>
  boost::asio::awaitable<R> call_unix_http(const JsonRpcRequest<P>& request) {
    // Named, not a temporary inside the co_await: GCC 12 may destroy such temporaries twice.
    std::string payload = serialize_request(request);
    std::string text = co_await http_post_unix(socket_path_, request_path_, std::move(payload));
    check_response_utf8(text);
    // Shared with the result, whose large values stay views into the body.
    auto body = std::make_shared<const std::string>(std::move(text));
    co_return parse_rpc_response<R>(std::move(body));
  }

 private:
  explicit OpenRpcTransport(std::string socket_path) : socket_path_(std::move(socket_path)) {}

  std::string socket_path_;
  std::string request_path_ = "/rpc";
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace openrpc
