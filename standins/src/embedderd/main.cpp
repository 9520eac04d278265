// vexa_embedderd stand-in: the embedding daemon, reduced to its health endpoint on
// 127.0.0.1:$VEXA_EMBEDDERD_PORT (8092 by default).

#include "../common/command_line.hpp"
#include "../common/http_server.hpp"
#include "../common/shutdown_signals.hpp"
#include "../common/socket_paths.hpp"

#include <boost/asio/io_context.hpp>

#include <exception>
#include <iostream>

namespace {

// Answers from constants, with no model behind the "models_loaded" field.
boost::asio::awaitable<standins::HttpResponse> answer(standins::HttpRequest request) {
  namespace http = standins::http;
  // The target is compared whole, so "/health?x=1" gets 404, and so does a POST to "/health",
  // because the method is part of the same condition.
  if (request.target() == "/health" &&
      (request.method() == http::verb::get || request.method() == http::verb::head)) {
    co_return standins::make_response(request, http::status::ok,
                                      R"({"status":"ok","models_loaded":true})"
                                      "\n",
                                      "application/json");
  }
  co_return standins::make_response(request, http::status::not_found, "Not found\n", "text/plain");
}

}  // namespace

int main(int argc, char** argv) {
  // The default from embedderd_port() is read before parsing, and --port overrides it.
  unsigned port = standins::embedderd_port();
  standins::CommandLine command_line{
      "Stand-in embedding daemon: answers GET /health on the loopback interface"};
  command_line.add_port_option("--port", port, "TCP port on 127.0.0.1");
  if (const auto status = command_line.parse(argc, argv)) return *status;

  try {
    boost::asio::io_context io;
    // listen_tcp_loopback takes a 16-bit port; the cast would drop higher bits, so the value must
    // already lie within 0 to 65535.
    standins::HttpServer<boost::asio::ip::tcp> server(
        standins::listen_tcp_loopback(io, static_cast<std::uint16_t>(port)), answer);
    // Stopping io ends the run() call below, after which main returns 0. A TCP listener leaves no
    // file behind, so there is no guard as with the Unix socket servers.
    standins::ShutdownSignals signals(io, [&](int) {
      server.stop();
      io.stop();
    });
    server.start();
    std::cerr << "vexa_embedderd: listening on 127.0.0.1:" << port << std::endl;
    io.run();
  } catch (const std::exception& e) {
    std::cerr << "vexa_embedderd: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
