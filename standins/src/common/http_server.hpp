#pragma once
// A small HTTP/1.1 server over any stream protocol (Unix or TCP) on a single-threaded
// io_context. Each connection is one coroutine that serves requests until the peer closes;
// a connection that closes before sending anything (a liveness probe) is simply dropped.
//
// The server is compiled once, in http_server.cpp, for the two protocols the stand-ins use:
// its Beast reading and writing coroutines are the costliest code to compile here.

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace standins {

namespace http = boost::beast::http;
using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;
using HttpHandler = std::function<boost::asio::awaitable<HttpResponse>(HttpRequest)>;

// A response with Content-Length framing that keeps the connection as the request asked.
HttpResponse make_response(const HttpRequest& request, http::status status, std::string body,
                           std::string_view content_type);

template <class Protocol>
class HttpServer {
 public:
  using Acceptor = typename Protocol::acceptor;
  using Socket = typename Protocol::socket;

  static constexpr std::size_t kBodyLimit = 16 * 1024 * 1024;

  HttpServer(Acceptor acceptor, HttpHandler handler);

  void start();
  void stop();

 private:
  boost::asio::awaitable<void> accept_loop();
  boost::asio::awaitable<void> serve(Socket socket);

  Acceptor acceptor_;
  HttpHandler handler_;
};

extern template class HttpServer<boost::asio::ip::tcp>;
extern template class HttpServer<boost::asio::local::stream_protocol>;

}  // namespace standins
