#pragma once
// One complete HTTP/1.1 exchange on a new Unix-socket connection.

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>

namespace openrpc {

// Connects to `socket_path`, sends one POST of `body` to `request_path` and reads the whole
// response. Returns the body bytes of a 2xx response; throws OpenRpcError otherwise.
boost::asio::awaitable<std::string> http_post_unix(std::string socket_path,
                                                   std::string request_path, std::string body);

// Proves that something listens on `socket_path`: connects and closes at once.
// Throws OpenRpcError (Connection, "Failed to connect to {path}: {reason}").
boost::asio::awaitable<void> probe_unix_socket(std::string socket_path);

}  // namespace openrpc
