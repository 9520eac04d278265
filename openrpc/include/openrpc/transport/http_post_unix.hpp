#pragma once
// One complete HTTP/1.1 exchange on a new Unix-socket connection.

#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/shared_text.hpp>
#include <openrpc/transport/call_limit.hpp>

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <utility>

namespace openrpc {

// Connects to `socket_path`, sends one POST of `body` to `request_path` and reads the whole
// response. Returns the body bytes of a 2xx response; throws OpenRpcError otherwise: Timeout
// when the whole exchange does not end within a bounded `limit`, OutOfMemory when the answer
// does not fit in memory.
boost::asio::awaitable<std::string> http_post_unix(std::string socket_path,
                                                   std::string request_path, std::string body,
                                                   CallLimit limit);
// Without a time limit.
inline boost::asio::awaitable<std::string> http_post_unix(std::string socket_path,
                                                          std::string request_path,
                                                          std::string body) {
  return http_post_unix(std::move(socket_path), std::move(request_path), std::move(body),
                        CallLimit{});
}

// The body of a 2xx response, and what a check of it as a whole JSON text found while it arrived.
struct CheckedBody {
  json::SharedText text;
  json::CheckedText checked;
};

// http_post_unix for a JSON answer: the body comes with its check.
boost::asio::awaitable<CheckedBody> http_post_unix_json(std::string socket_path,
                                                        std::string request_path, std::string body,
                                                        CallLimit limit);

// Proves that something listens on `socket_path`: connects and closes at once. A Unix socket
// connects at once or not at all, so the probe never waits.
// Throws OpenRpcError (Connection, "Failed to connect to {path}: {reason}").
boost::asio::awaitable<void> probe_unix_socket(std::string socket_path);

}  // namespace openrpc
