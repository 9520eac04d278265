#include "transport/http_post_unix.hpp"

#include "transport/response_parser.hpp"
#include "transport/transport_errors.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace openrpc {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Socket = asio::local::stream_protocol::socket;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// Response heads up to this size are read; Beast's default of 8 KiB is lower than what common
// servers send and accept.
constexpr std::uint32_t kHeaderLimit = 1024 * 1024;
// Beast's largest single read.
constexpr std::size_t kReadChunk = 64 * 1024;

asio::awaitable<void> connect(Socket& socket, std::string path) {
  asio::local::stream_protocol::endpoint endpoint;
  try {
    // Throws for a path longer than sun_path.
    endpoint = asio::local::stream_protocol::endpoint(path);
  } catch (const boost::system::system_error& e) {
    throw transport_errors::connect_failed(path, transport_errors::describe(e.code()));
  }
  auto [ec] = co_await socket.async_connect(endpoint, use_tuple);
  if (ec) throw transport_errors::connect_failed(path, transport_errors::describe(ec));
}

// An origin-form request target: '/' followed by path and query characters.
std::optional<std::string> request_target_fault(std::string_view target) {
  if (target.empty()) return "empty request target";
  if (target.front() != '/') return "request target does not start with '/'";
  for (std::size_t i = 0; i < target.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(target[i]);
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   std::string_view("-._~!$&'()*+,;=:@/?%").find(static_cast<char>(c)) !=
                       std::string_view::npos;
    if (!allowed) {
      char text[80];
      std::snprintf(text, sizeof text, "invalid byte 0x%02x in request target at index %zu", c, i);
      return std::string(text);
    }
  }
  return std::nullopt;
}

// Sends exactly: request line, content-type, host, content-length (lower case, in this order),
// the empty line and the body. The fields are set by name so that Beast keeps their spelling.
http::request<http::string_body> build_request(const std::string& target, std::string body) {
  if (auto fault = request_target_fault(target)) throw transport_errors::build_failed(*fault);
  try {
    http::request<http::string_body> request;
    request.method(http::verb::post);
    request.target(target);
    request.version(11);
    request.set("content-type", "application/json");
    request.set("host", "localhost");
    request.set("content-length", std::to_string(body.size()));
    request.body() = std::move(body);
    return request;
  } catch (const std::exception& e) {
    throw transport_errors::build_failed(e.what());
  }
}

// A failure of the connection during the exchange is reported on standard error and fails the
// call with the error of the step that noticed it.
// An operation cut short by the time limit is not a broken connection and is not reported; the
// call fails with Timeout instead (see bounded()).
OpenRpcError connection_broke(const boost::system::error_code& ec,
                              OpenRpcError (*step_error)(std::string_view)) {
  std::string reason = transport_errors::describe(ec);
  if (ec != asio::error::operation_aborted) transport_errors::report_connection_error(reason);
  return step_error(reason);
}

// A Unix-socket peer that closes with part of the request unread (it answered without reading
// it) makes the next read fail with ECONNRESET, but only once every byte it sent has been
// delivered: for a body framed by the close, the reset is that close.
void end_body_at_reset(ResponseParser& parser, boost::system::error_code& ec) {
  if (ec != asio::error::connection_reset || parser.chunked() || parser.content_length()) return;
  boost::system::error_code eof_ec;
  parser.put_eof(eof_ec);
  if (!eof_ec) ec = {};
}

// 1xx answers other than 101 are interim: the final response follows on the same connection.
bool is_interim(int status) {
  return status >= 100 && status < 200 && status != 101;
}

// Runs `operation` against a timer of `limit`: whichever ends first cancels the other, and the
// call ends once both have. An unbounded limit runs the operation alone.
template <class T>
asio::awaitable<T> bounded(asio::awaitable<T> operation, CallLimit limit, std::string path) {
  if (!limit.bounded()) co_return co_await std::move(operation);
  const auto executor = co_await asio::this_coro::executor;
  asio::steady_timer timer(executor, limit.duration);
  auto results = co_await asio::experimental::make_parallel_group(
                     asio::co_spawn(executor, std::move(operation), asio::deferred),
                     timer.async_wait(asio::deferred))
                     .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
  const auto& order = std::get<0>(results);
  if (order[0] == 1) throw transport_errors::timed_out(path, limit.shown);
  if (const std::exception_ptr& failure = std::get<1>(results)) std::rethrow_exception(failure);
  if constexpr (!std::is_void_v<T>) co_return std::move(std::get<2>(results));
}

asio::awaitable<std::string> exchange(std::string socket_path, std::string request_path,
                                      std::string body) {
  Socket socket(co_await asio::this_coro::executor);
  co_await connect(socket, std::move(socket_path));
  // Beast has no handshake of its own: the connection is ready for the request once connected.
  http::request<http::string_body> request = build_request(request_path, std::move(body));

  auto [write_ec, written] = co_await http::async_write(socket, request, use_tuple);
  // A peer may answer and close without reading the whole request: the broken send is reported
  // at once, but a complete answer that was sent before still counts. Without one, the call
  // fails with the send's error.
  std::optional<OpenRpcError> send_error;
  if (write_ec) send_error = connection_broke(write_ec, transport_errors::request_failed);

  boost::beast::flat_buffer buffer;
  // Beast reads at most the buffer's free capacity (but at least 512 bytes) per call: without
  // room reserved up front a large body would arrive 512 bytes per system call.
  buffer.reserve(kReadChunk);
  std::optional<ResponseParser> parser;
  do {
    parser.emplace();
    parser->body_limit(boost::none);
    parser->header_limit(kHeaderLimit);
    auto [head_ec, head_bytes] =
        co_await http::async_read_header(socket, buffer, *parser, use_tuple);
    if (head_ec && send_error) throw *send_error;
    if (head_ec) throw connection_broke(head_ec, transport_errors::request_failed);
  } while (is_interim(parser->status()));

  // The status is looked at only once the whole body is in.
  auto [body_ec, body_bytes] = co_await http::async_read(socket, buffer, *parser, use_tuple);
  end_body_at_reset(*parser, body_ec);
  if (body_ec && send_error) throw *send_error;
  if (body_ec) throw connection_broke(body_ec, transport_errors::body_read_failed);

  int status = parser->status();
  if (status < 200 || status > 299) {
    throw transport_errors::status_failed(status, request_path, parser->body());
  }
  co_return std::move(parser->body());
}

asio::awaitable<void> probe(std::string socket_path) {
  Socket socket(co_await asio::this_coro::executor);
  co_await connect(socket, std::move(socket_path));
  // Closed at once, without sending anything.
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace

asio::awaitable<std::string> http_post_unix(std::string socket_path, std::string request_path,
                                            std::string body, CallLimit limit) {
  asio::awaitable<std::string> operation =
      exchange(socket_path, std::move(request_path), std::move(body));
  co_return co_await bounded(std::move(operation), std::move(limit), std::move(socket_path));
}

asio::awaitable<void> probe_unix_socket(std::string socket_path, CallLimit limit) {
  asio::awaitable<void> operation = probe(socket_path);
  co_await bounded(std::move(operation), std::move(limit), std::move(socket_path));
}

}  // namespace openrpc
