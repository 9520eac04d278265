// vexa_proc stand-in: a small process manager with the JSON-RPC methods that vexa_embedder
// uses, on the socket where vexa_embedder looks for it.

#include "../common/command_line.hpp"
#include "../common/http_server.hpp"
#include "../common/rpc_http.hpp"
#include "../common/shutdown_signals.hpp"
#include "../common/socket_paths.hpp"
#include "proc_methods.hpp"
#include "supervisor.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
  std::string socket_path = standins::proc_socket_path();
  std::string state_dir;
  standins::CommandLine command_line{
      "Stand-in vexa_proc process manager: JSON-RPC 2.0 over HTTP on a Unix socket"};
  command_line.add_option("--socket", socket_path, "Unix socket to listen on");
  command_line.add_option_without_default(
      "--state-dir", state_dir,
      "Directory for the programs' log files (default: the socket's directory)");
  if (const auto status = command_line.parse(argc, argv)) return *status;
  // Worked out after parsing, so the logs follow a --socket given on the command line.
  // "/run/x/proc.sock" gives "/run/x", a bare "proc.sock" gives ".", and "/proc.sock" leaves an
  // empty string that becomes "/".
  if (state_dir.empty()) {
    const auto slash = socket_path.find_last_of('/');
    state_dir = slash == std::string::npos ? "." : socket_path.substr(0, slash);
    if (state_dir.empty()) state_dir = "/";
  }

  try {
    boost::asio::io_context io;
    standins::make_directories(state_dir);
    // Declared after io, which it uses, and before the dispatcher and server whose methods refer
    // to it, so it is destroyed after those two and before io.
    standins::Supervisor supervisor(io, state_dir);
    standins::RpcDispatcher dispatcher;
    standins::register_proc_methods(dispatcher, supervisor);
    standins::HttpServer<boost::asio::local::stream_protocol> server(
        standins::listen_unix(io, socket_path), standins::rpc_http_handler(dispatcher));
    standins::SocketFileGuard guard(socket_path);

    // Lives in main's frame and is captured by reference, so it keeps its value from one signal to
    // the next.
    bool stopping = false;
    standins::ShutdownSignals signals(io, [&](int) {
      if (stopping) {
        supervisor.kill_all();  // a second signal: no more waiting for stop timeouts
        // The coroutine begun by the first signal is still waiting in stop_all and will stop io
        // itself.
        return;
      }
      stopping = true;
      server.stop();
      // Stopping the programs takes time, so it runs as a coroutine on the same io while the
      // handler returns; that leaves the loop free to receive a second signal. The captured
      // references hold because main stays inside io.run() meanwhile.
      boost::asio::co_spawn(
          io,
          [&]() -> boost::asio::awaitable<void> {
            co_await supervisor.stop_all();
            // Only after stop_all has finished: stopping io earlier would end run() and abandon
            // the wait for the programs.
            io.stop();
          },
          boost::asio::detached);
    });
    server.start();
    std::cerr << "vexa_proc: listening on " << socket_path << ", logs in " << state_dir
              << std::endl;
    io.run();
    std::cerr << "vexa_proc: stopped" << std::endl;
  } catch (const std::exception& e) {
    std::cerr << "vexa_proc: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
