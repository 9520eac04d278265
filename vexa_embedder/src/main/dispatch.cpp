#include <vexa_embedder/main/dispatch.hpp>

#include <vexa_embedder/main/output_format.hpp>
#include <vexa_embedder/main/rpc_timeout.hpp>
#include <vexa_embedder_sdk/lib/client.hpp>
#include "../cli/commands/commands.hpp"
#include "error_report.hpp"
#include "lifecycle/lifecycle.hpp"
#include "printer.hpp"

#include <exception>
#include <string>

namespace vexa_cli {

namespace {

using boost::asio::awaitable;
using vexa_embedder_sdk::VexaEmbedderClient;

// Runs one lifecycle operation; on failure prints "Failed to {verb} vexa_embedder: {message}"
// with the outermost message only.
awaitable<int> run_lifecycle(awaitable<void> operation, std::string verb, Output& out,
                             Output& err) {
  std::string message;
  try {
    // An awaitable does not run until it is awaited, so what the operation throws surfaces inside
    // this try.
    co_await std::move(operation);
    co_return 0;
  } catch (const std::exception& error) {
    message = ErrorReport::from(error).message();
  }
  // Progress lines already written to out must appear before the failure line.
  out.flush();
  err.write("Failed to " + verb + " vexa_embedder: " + message + "\n");
  err.flush();
  co_return 1;
}

}  // namespace

std::string_view socket_path(std::string_view server) {
  if (server.starts_with(kUnixPrefix)) server.remove_prefix(kUnixPrefix.size());
  return server;
}

awaitable<int> dispatch(Cli cli, Output& out, Output& err, std::optional<std::string> rpc_timeout,
                        std::optional<std::string> output) {
  // Reported here rather than thrown: a bare invocation should cost no more than a help screen.
  if (!cli.start && !cli.stop && !cli.command) {
    co_return report_failure(ErrorReport{std::string{kNoCommandMessage}}, out, err);
  }
  // Thrown, so an invalid value is an "Error: " report even for --start and --stop.
  openrpc::CallLimit limit = rpc_call_limit(rpc_timeout);
  const Printer printer(out, err, output_format(output));
  if (cli.start || cli.stop) {
    std::string verb = cli.start ? "start" : "stop";
    awaitable<void> operation = cli.start ? self_start(printer, limit) : self_stop(printer, limit);
    co_return co_await run_lifecycle(std::move(operation), std::move(verb), out, err);
  }
  std::string path{socket_path(cli.server)};
  VexaEmbedderClient client =
      co_await VexaEmbedderClient::connect_socket(std::move(path), std::move(limit));
  co_await commands::run_command(client, printer, *cli.command, cli.namespace_);
  co_return 0;
}

}  // namespace vexa_cli
