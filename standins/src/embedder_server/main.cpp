// vexa_embedder_server stand-in: the embedding service's JSON-RPC server on a Unix socket.

#include "../common/command_line.hpp"
#include "../common/http_server.hpp"
#include "../common/rpc_http.hpp"
#include "../common/shutdown_signals.hpp"
#include "../common/socket_paths.hpp"
#include "embedder_service.hpp"

#include <boost/asio/io_context.hpp>

#include <exception>
#include <iostream>

#ifndef VEXA_STANDIN_CORPUS
#define VEXA_STANDIN_CORPUS "trivia_corpus.jsonl"
#endif

// Parsing comes first, then the objects inside the try block, so a bad path, a failed listen or
// any other std::exception thrown while setting up or running becomes one line on stderr and exit
// status 1.
int main(int argc, char** argv) {
  const std::string socket_dir = standins::service_socket_dir() + "/vexa_embedder";
  std::string socket_path = socket_dir + "/rpc.sock";
  // Fixed before the options are parsed: giving --socket alone moves the socket but leaves the
  // corpus store in the default directory.
  std::string data_dir = socket_dir;
  std::string corpus = VEXA_STANDIN_CORPUS;

  standins::CommandLine command_line{
      "Stand-in embedding service: JSON-RPC 2.0 over HTTP on a Unix socket"};
  command_line.add_option("--socket", socket_path, "Unix socket to listen on");
  command_line.add_option("--data-dir", data_dir, "Directory of the corpus store file");
  command_line.add_option("--corpus", corpus, "Bundled corpus file (JSON lines)");
  if (const auto status = command_line.parse(argc, argv)) return *status;

  try {
    boost::asio::io_context io;
    standins::make_directories(data_dir);
    // Declared before the dispatcher and the server, hence destroyed after both, which keeps the
    // service alive for the methods registered with the dispatcher.
    standins::EmbedderService service(corpus, data_dir + "/trivia_corpus.jsonl");
    standins::RpcDispatcher dispatcher;
    service.register_methods(dispatcher);

    standins::HttpServer<boost::asio::local::stream_protocol> server(
        standins::listen_unix(io, socket_path), standins::rpc_http_handler(dispatcher));
    // Constructed only after listen_unix has succeeded; if listening throws, no guard exists for
    // that path.
    standins::SocketFileGuard guard(socket_path);
    // The handler holds references to server and io, both of which outlive signals because they
    // are declared earlier. Stopping io is what lets run() below return and main unwind normally.
    standins::ShutdownSignals signals(io, [&](int) {
      server.stop();
      io.stop();
    });
    server.start();
    std::cerr << "vexa_embedder_server: listening on " << socket_path << std::endl;
    io.run();
    std::cerr << "vexa_embedder_server: stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "vexa_embedder_server: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
