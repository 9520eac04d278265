#include <openrpc/transport/http_post_unix.hpp>

#include <openrpc/transport/transport_errors.hpp>
#include "response_parser.hpp"

#include <sys/socket.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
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
// call fails with Timeout instead (see Deadline).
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
  if (ec != asio::error::connection_reset || parser.chunked() || parser.declared_length()) return;
  boost::system::error_code eof_ec;
  parser.put_eof(eof_ec);
  if (!eof_ec) ec = {};
}

// 1xx answers other than 101 are interim: the final response follows on the same connection.
bool is_interim(int status) {
  return status >= 100 && status < 200 && status != 101;
}

// The time limit of one exchange. On expiry it closes the socket, which ends a pending operation
// at once and leaves nothing more to read, and it marks the exchange as expired, so that an
// operation that completed before the timer ran is not acted upon: every step checks it first.
// Cancelling the pending operation is not enough. A read whose bytes are already there completes
// without ever waiting, so while an answer arrives fast there is mostly no read to cancel, and a
// cancellation that falls between two reads is lost while the reading goes on. Beast's
// basic_stream (expires_after) loses it the same way: it times each operation on its own, and a
// read that completes in the same turn of the event loop as the expiry cancels the wait, so the
// read is used and the next one waits on the expired timer again; an answer that keeps arriving
// is read on past the limit.
class Deadline {
 public:
  // Unbounded: never expires.
  Deadline(Socket& socket, const CallLimit& limit, std::string path)
      : path_(std::move(path)), shown_(limit.shown) {
    if (!limit.bounded()) return;
    state_ = std::make_shared<State>(State{&socket, false});
    timer_.emplace(socket.get_executor(), limit.duration);
    // The handler shares the state, as it may run after the exchange ended.
    timer_->async_wait([state = state_](const boost::system::error_code& ec) {
      if (ec || state->socket == nullptr) return;
      state->expired = true;
      boost::system::error_code ignored;
      state->socket->close(ignored);
    });
  }
  ~Deadline() {
    if (!state_) return;
    state_->socket = nullptr;
    // Destroying the timer cancels its wait and, unlike cancel(), cannot throw.
    timer_.reset();
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  // Throws Timeout once the limit has expired.
  void check() const {
    if (state_ && state_->expired) throw transport_errors::timed_out(path_, shown_);
  }

 private:
  struct State {
    Socket* socket;  // null once the exchange is over
    bool expired;
  };
  std::string path_;
  std::string shown_;
  std::shared_ptr<State> state_;
  std::optional<asio::steady_timer> timer_;
};

void connect(Socket& socket, const std::string& path) {
  asio::local::stream_protocol::endpoint endpoint;
  try {
    // Throws for a path longer than sun_path.
    endpoint = asio::local::stream_protocol::endpoint(path);
  } catch (const boost::system::system_error& e) {
    throw transport_errors::connect_failed(path, transport_errors::describe(e.code()));
  }
  // The connect is made here rather than by async_connect: a Unix socket connects at once or
  // not at all, and a listener whose backlog is full refuses a non-blocking connect with EAGAIN,
  // which Asio would take for a connect in progress and, as the socket then reports no error,
  // for a connection made.
  boost::system::error_code ec;
  socket.open(endpoint.protocol(), ec);
  if (!ec) socket.native_non_blocking(true, ec);
  if (!ec && ::connect(socket.native_handle(), endpoint.data(),
                       static_cast<socklen_t>(endpoint.size())) != 0) {
    ec.assign(errno, boost::system::system_category());
  }
  if (ec) throw transport_errors::connect_failed(path, transport_errors::describe(ec));
}

asio::awaitable<CheckedBody> exchange(std::string socket_path, std::string request_path,
                                      std::string body, CallLimit limit) {
  Socket socket(co_await asio::this_coro::executor);
  const Deadline deadline(socket, limit, socket_path);
  connect(socket, socket_path);
  // Beast has no handshake of its own: the connection is ready for the request once connected.
  http::request<http::string_body> request = build_request(request_path, std::move(body));

  auto [write_ec, written] = co_await http::async_write(socket, request, use_tuple);
  deadline.check();
  // A peer may answer and close without reading the whole request: the broken send is reported
  // at once, but a complete answer that was sent before still counts. Without one, the call
  // fails with the send's error.
  std::optional<OpenRpcError> send_error;
  if (write_ec) send_error = connection_broke(write_ec, transport_errors::request_failed);

  ResponseReader reader(socket, [&deadline] { deadline.check(); });
  std::optional<ResponseParser> parser;
  bool out_of_memory = false;
  try {
    do {
      parser.emplace();
      parser->body_limit(boost::none);
      parser->header_limit(kHeaderLimit);
      const boost::system::error_code head_ec = co_await reader.read(*parser, true);
      if (head_ec && send_error) throw *send_error;
      if (head_ec) throw connection_broke(head_ec, transport_errors::request_failed);
    } while (is_interim(parser->status()));

    reader.begin_body(*parser);
    // The status is looked at only once the whole body is in.
    boost::system::error_code body_ec = co_await reader.read(*parser, false);
    end_body_at_reset(*parser, body_ec);
    if (body_ec && send_error) throw *send_error;
    if (body_ec) throw connection_broke(body_ec, transport_errors::body_read_failed);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  if (out_of_memory) {
    parser.reset();  // what was stored goes before the message is made
    throw transport_errors::out_of_memory_reading(socket_path, reader.received());
  }

  int status = parser->status();
  if (status < 200 || status > 299) {
    throw transport_errors::status_failed(status, request_path, parser->body());
  }
  json::SharedText text = parser->take_body();
  co_return CheckedBody{std::move(text), std::move(*parser).checked()};
}

asio::awaitable<void> probe(std::string socket_path) {
  Socket socket(co_await asio::this_coro::executor);
  connect(socket, socket_path);
  // Closed at once, without sending anything.
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace

asio::awaitable<std::string> http_post_unix(std::string socket_path, std::string request_path,
                                            std::string body, CallLimit limit) {
  CheckedBody answer = co_await exchange(std::move(socket_path), std::move(request_path),
                                         std::move(body), std::move(limit));
  co_return std::string(*answer.text);
}

asio::awaitable<CheckedBody> http_post_unix_json(std::string socket_path, std::string request_path,
                                                 std::string body, CallLimit limit) {
  return exchange(std::move(socket_path), std::move(request_path), std::move(body),
                  std::move(limit));
}

asio::awaitable<void> probe_unix_socket(std::string socket_path) {
  return probe(std::move(socket_path));
}

}  // namespace openrpc
