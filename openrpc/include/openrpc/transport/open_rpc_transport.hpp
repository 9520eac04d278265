#pragma once
// One peer (a Unix socket path) and its request counter; every call is one JSON-RPC request on
// a fresh connection.

#include <openrpc/error/open_rpc_error.hpp>
#include <openrpc/transport/call_limit.hpp>
#include <openrpc/transport/http_post_unix.hpp>
#include <openrpc/transport/json_rpc.hpp>
#include <openrpc/transport/transport_errors.hpp>

#include <boost/asio/awaitable.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace openrpc {

class OpenRpcTransport {
 public:
  // Checks that `socket_path` accepts a connection (and closes it again) and returns a
  // transport for it. Throws OpenRpcError (Connection). Every call of the transport is bounded
  // by `limit` (Timeout); the check does not wait.
  static boost::asio::awaitable<OpenRpcTransport> unix_socket(std::string socket_path,
                                                              CallLimit limit);
  // Without a time limit.
  static boost::asio::awaitable<OpenRpcTransport> unix_socket(std::string socket_path) {
    return unix_socket(std::move(socket_path), CallLimit{});
  }

  OpenRpcTransport(OpenRpcTransport&& other) noexcept
      : socket_path_(std::move(other.socket_path_)),
        request_path_(std::move(other.request_path_)),
        limit_(std::move(other.limit_)),
        next_id_(other.next_id_.load()) {}
  OpenRpcTransport(const OpenRpcTransport&) = delete;
  OpenRpcTransport& operator=(const OpenRpcTransport&) = delete;

  const std::string& socket_path() const { return socket_path_; }

  // Builds the request with the next id at once (not itself a coroutine, so `method` is copied
  // before anything suspends) and returns the exchange, which owns the request.
  template <class R, class P>
  boost::asio::awaitable<R> call(std::string_view method, P params) {
    JsonRpcRequest<P> request{"2.0", std::string(method), std::move(params), next_id_.fetch_add(1)};
    return call_unix_http<R>(std::move(request));
  }

  template <class R, class P>
  boost::asio::awaitable<R> call_unix_http(JsonRpcRequest<P> request) {
    std::string payload = serialize_request(request);
    std::string socket_path = socket_path_;
    std::string request_path = request_path_;
    CallLimit limit = limit_;
    CheckedBody answer = co_await http_post_unix_json(socket_path, std::move(request_path),
                                                      std::move(payload), std::move(limit));
    const std::size_t size = answer.text->size();
    try {
      // Shared with the result, whose large values stay views into the body.
      co_return parse_rpc_response<R>(std::move(answer.text), std::move(answer.checked));
    } catch (const std::bad_alloc&) {
    }
    // Thrown here, once the body and what was decoded of it are gone.
    throw transport_errors::out_of_memory_decoding(socket_path, size);
  }

 private:
  OpenRpcTransport(std::string socket_path, CallLimit limit)
      : socket_path_(std::move(socket_path)), limit_(std::move(limit)) {}

  std::string socket_path_;
  std::string request_path_ = "/rpc";
  CallLimit limit_;
  std::atomic<std::uint64_t> next_id_{1};
};

}  // namespace openrpc
