// vexa_embedder_ui stand-in: a tiny page on {socket dir}/vexa_embedder/ui.sock.

#include "../common/command_line.hpp"
#include "../common/http_server.hpp"
#include "../common/shutdown_signals.hpp"
#include "../common/socket_paths.hpp"

#include <boost/asio/io_context.hpp>

#include <exception>
#include <iostream>

namespace {

// Adjacent literals join into one constant string, so the page needs no file at run time.
constexpr const char* kPage =
    "<!doctype html>\n<html><head><title>Vexa Embedder</title></head>\n"
    "<body><h1>Vexa Embedder</h1><p>Stand-in user interface. Use the vexa_embedder command "
    "line to talk to the service.</p></body></html>\n";

// The request is taken by value, so the coroutine frame owns it for as long as the answer is being
// made. The target is not looked at: a GET for any path receives the page, while a POST gets 405.
boost::asio::awaitable<standins::HttpResponse> answer(standins::HttpRequest request) {
  namespace http = standins::http;
  if (request.method() == http::verb::get || request.method() == http::verb::head) {
    co_return standins::make_response(request, http::status::ok, kPage, "text/html; charset=utf-8");
  }
  co_return standins::make_response(request, http::status::method_not_allowed, "Use GET\n",
                                    "text/plain");
}

}  // namespace

int main(int argc, char** argv) {
  std::string socket_path = standins::service_socket_dir() + "/vexa_embedder/ui.sock";
  standins::CommandLine command_line{
      "Stand-in user interface: a static page over HTTP on a Unix socket"};
  command_line.add_option("--socket", socket_path, "Unix socket to listen on");
  // A status from the parser ends the program here, before any socket is opened.
  if (const auto status = command_line.parse(argc, argv)) return *status;

  try {
    boost::asio::io_context io;
    standins::HttpServer<boost::asio::local::stream_protocol> server(
        standins::listen_unix(io, socket_path), answer);
    // Comes after listen_unix in the line above, so a failed listen throws before a guard for the
    // path exists.
    standins::SocketFileGuard guard(socket_path);
    // Runs from within io.run(), and stopping io makes that call return. The captured references
    // stay valid because server and io are declared before signals and destroyed after it.
    standins::ShutdownSignals signals(io, [&](int) {
      server.stop();
      io.stop();
    });
    server.start();
    std::cerr << "vexa_embedder_ui: listening on " << socket_path << std::endl;
    io.run();
  } catch (const std::exception& e) {
    // Reached by failures of setup, such as a socket that cannot be listened on, and by exceptions
    // that leave io.run().
    std::cerr << "vexa_embedder_ui: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
