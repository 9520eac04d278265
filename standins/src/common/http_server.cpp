/*
 * Accepts connections in one coroutine and serves each in a coroutine of its own, all on the
 * acceptor's executor. Every connection passes its requests to the same handler and waits for the
 * response before reading on, so responses leave in request order. The coroutines use the server's
 * members, so the server must outlive them.
 */
#include "http_server.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <utility>

namespace standins {

HttpResponse make_response(const HttpRequest& request, http::status status, std::string body,
                           std::string_view content_type) {
  HttpResponse response{status, request.version()};
  response.set(http::field::content_type, content_type);
  response.keep_alive(request.keep_alive());
  response.body() = std::move(body);
  // Has to follow the body, since it derives Content-Length from the body's size.
  response.prepare_payload();
  return response;
}

template <class Protocol>
HttpServer<Protocol>::HttpServer(Acceptor acceptor, HttpHandler handler)
    : acceptor_(std::move(acceptor)), handler_(std::move(handler)) {}

template <class Protocol>
void HttpServer<Protocol>::start() {
  boost::asio::co_spawn(acceptor_.get_executor(), accept_loop(), boost::asio::detached);
}

template <class Protocol>
void HttpServer<Protocol>::stop() {
  boost::system::error_code ignored;
  // Closing makes the pending accept finish with an error, and the accept loop then ends on
  // finding the acceptor closed. Connections already accepted are served on.
  acceptor_.close(ignored);
}

template <class Protocol>
boost::asio::awaitable<void> HttpServer<Protocol>::accept_loop() {
  const auto token = boost::asio::as_tuple(boost::asio::use_awaitable);
  while (acceptor_.is_open()) {
    auto [ec, socket] = co_await acceptor_.async_accept(token);
    if (ec) {
      // An error with the acceptor still open concerns one connection attempt, so the loop tries
      // again.
      if (!acceptor_.is_open()) co_return;
      continue;
    }
    boost::asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)),
                          boost::asio::detached);
  }
}

// With sanitizers on, GCC 12 inlines Asio's frame allocator into this coroutine and takes its
// aligned allocation and matching release for a mismatched pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
template <class Protocol>
boost::asio::awaitable<void> HttpServer<Protocol>::serve(Socket socket) {
  const auto token = boost::asio::as_tuple(boost::asio::use_awaitable);
  // Kept across requests because a read may take in the start of the next one; a buffer per
  // request would lose those bytes. The parser is the opposite: it handles one message, so each
  // round makes a new one.
  boost::beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    // Beast's default limit for request bodies is 1 MiB. A body over this one fails the read and
    // is answered with status 400.
    parser.body_limit(kBodyLimit);
    auto [read_ec, read_bytes] = co_await http::async_read(socket, buffer, parser, token);
    (void)read_bytes;
    if (read_ec) {
      // A peer that closes between requests is the normal end; anything else is a request
      // this server cannot read, answered once before closing.
      if (read_ec != http::error::end_of_stream && parser.got_some()) {
        HttpResponse bad{http::status::bad_request, 11};
        bad.set(http::field::content_type, "text/plain");
        bad.body() = "Bad request: " + read_ec.message() + "\n";
        bad.keep_alive(false);
        bad.prepare_payload();
        co_await http::async_write(socket, bad, token);
      }
      break;
    }
    HttpRequest request = parser.release();
    HttpResponse response = co_await handler_(std::move(request));
    auto [write_ec, write_bytes] = co_await http::async_write(socket, response, token);
    (void)write_bytes;
    // The response decides whether the connection stays open, so a handler can end it by clearing
    // keep-alive.
    if (write_ec || !response.keep_alive()) break;
  }
  boost::system::error_code ignored;
  socket.shutdown(Socket::shutdown_both, ignored);
  socket.close(ignored);
}
#pragma GCC diagnostic pop

// The class's members are defined only in this source, so another protocol needs its own
// instantiation here, or its users will not link.
template class HttpServer<boost::asio::ip::tcp>;
template class HttpServer<boost::asio::local::stream_protocol>;

}  // namespace standins
