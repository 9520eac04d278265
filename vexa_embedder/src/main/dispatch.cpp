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
#include <variant>

namespace vexa_cli {

namespace {

using boost::asio::awaitable;
using vexa_embedder_sdk::VexaEmbedderClient;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Runs one lifecycle operation; on failure prints "Failed to {verb} vexa_embedder: {message}"
// with the outermost message only.
awaitable<int> run_lifecycle(awaitable<void> operation, std::string verb, Output& out,
                             Output& err) {
  std::string message;
  try {
    co_await std::move(operation);
    co_return 0;
  } catch (const std::exception& error) {
    message = ErrorReport::from(error).message();
  }
  out.flush();
  err.write("Failed to " + verb + " vexa_embedder: " + message + "\n");
  err.flush();
  co_return 1;
}

awaitable<void> run_command(const Commands& command, VexaEmbedderClient& client, Printer out,
                            const std::optional<std::string>& ns) {
  namespace c = commands;
  return std::visit(
      Overloaded{
          [&](const Health&) { return c::health(client, out); },
          [&](const Stats&) { return c::stats(client, out, ns); },
          [&](const Embed& e) { return c::embed(client, out, e.text); },
          [&](const Search& s) { return c::search(client, out, s.query, s.top_k, ns); },
          [&](const Add& a) { return c::add(client, out, a.id, a.text, ns); },
          [&](const Delete& d) { return c::remove(client, out, d.id, ns); },
          [&](const Count&) { return c::count(client, out, ns); },
          [&](const Clear& cl) { return c::clear(client, out, cl.force, ns, 0); },
          [&](const Rerank& r) { return c::rerank(client, out, r.query, r.docs, r.top_k); },
          [&](const CorpusDownload&) { return c::corpus_download(client, out); },
          [&](const CorpusStats&) { return c::corpus_stats(client, out); },
          [&](const CorpusLoad& l) { return c::corpus_load(client, out, l.count, ns); },
          [&](const Benchmark& b) { return c::benchmark(client, out, b.top_k, ns); },
          [&](const NamespaceList&) { return c::namespace_list(client, out); },
          [&](const NamespaceCreate& n) { return c::namespace_create(client, out, n.name); },
          [&](const NamespaceDelete& n) { return c::namespace_delete(client, out, n.name); },
      },
      command);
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
  co_await run_command(*cli.command, client, printer, cli.namespace_);
  co_return 0;
}

}  // namespace vexa_cli
