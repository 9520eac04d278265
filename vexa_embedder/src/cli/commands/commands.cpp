#include "commands.hpp"

#include <openrpc/json/record.hpp>
#include <vexa_embedder/cli/commands/reports.hpp>
#include <vexa_embedder_sdk/lib/client.hpp>
#include "confirmation.hpp"
#include "keep_until_exit.hpp"

#include <boost/json/object.hpp>

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <variant>
#include <vector>

namespace vexa_cli::commands {

namespace {

constexpr const char* kDefaultNamespace = "default";

// Progress lines reach the terminal before the call that may take long. A failed flush is left
// to the output's own handling: the report that follows is what matters.
void progress(Output& out, std::string_view line) {
  out.write(line);
  out.flush();
}

template <class T>
using Task = boost::asio::awaitable<T>;

// One overload per `Commands` alternative, each with the alternative's fields and the namespace
// as given (absent stays absent).
Task<void> run(Client& client, Output& out, Health, Namespace) {
  out.write(reports::render_health(co_await client.health()));
}

Task<void> run(Client& client, Output& out, Stats, Namespace ns) {
  auto call = client.stats(ns.value_or(kDefaultNamespace));
  out.write(reports::render_stats(co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, Embed command, Namespace) {
  auto call = client.embed(std::vector<std::string>{std::move(command.text)});
  auto result = co_await std::move(call);
  out.write(reports::render_embed(result));
  keep_until_exit(std::move(result));
}

Task<void> run(Client& client, Output& out, Search command, Namespace ns) {
  auto call =
      client.search(command.query, command.top_k, std::move(ns), std::nullopt, std::nullopt);
  auto result = co_await std::move(call);
  reports::write_search(command.query, result, [&](std::string_view piece) { out.write(piece); });
  keep_until_exit(std::move(result));
}

Task<void> run(Client& client, Output& out, Add command, Namespace ns) {
  boost::json::object doc;
  // A boost::json::value copies the characters into its own storage: a move would not help.
  doc["id"] = command.id;
  doc["text"] = command.text;
  std::vector<boost::json::value> docs{boost::json::value(std::move(doc))};
  auto call = client.index_add(std::move(docs), std::move(ns));
  out.write(reports::render_add(co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, Delete command, Namespace ns) {
  auto call = client.index_delete(command.id, std::move(ns));
  out.write(reports::render_delete(command.id, co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, Count, Namespace ns) {
  auto call = client.index_count(std::move(ns));
  out.write(reports::render_count(co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, Clear command, Namespace ns) {
  if (!command.force) {
    out.write(reports::kClearPrompt);
    errno = 0;
    if (!out.flush()) {
      throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                              "writing the prompt");
    }
    if (!confirms(read_answer_line(STDIN_FILENO))) {
      out.write(reports::kCancelled);
      co_return;
    }
  }
  auto call = client.index_clear(std::move(ns));
  out.write(reports::render_clear(co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, Rerank command, Namespace) {
  // A DOCS text that is not one JSON array fails here, before anything is sent.
  auto parsed = openrpc::json::from_json<std::vector<boost::json::value>>(command.docs);
  auto call = client.rerank(command.query, std::move(parsed), command.top_k);
  auto result = co_await std::move(call);
  reports::write_rerank(command.query, result, [&](std::string_view piece) { out.write(piece); });
  keep_until_exit(std::move(result));
}

Task<void> run(Client& client, Output& out, CorpusDownload, Namespace) {
  progress(out, reports::kCorpusDownloadProgress);
  out.write(reports::render_corpus_download(co_await client.corpus_download()));
}

Task<void> run(Client& client, Output& out, CorpusStats, Namespace) {
  out.write(reports::render_corpus_stats(co_await client.corpus_stats()));
}

Task<void> run(Client& client, Output& out, CorpusLoad command, Namespace ns) {
  progress(out, reports::corpus_load_progress(command.count));
  auto call = client.corpus_load(command.count, std::move(ns));
  out.write(reports::render_corpus_load(co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, Benchmark command, Namespace ns) {
  progress(out, reports::benchmark_progress(command.top_k));
  auto call = client.corpus_benchmark(std::nullopt, command.top_k, std::move(ns));
  out.write(reports::render_benchmark(co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, NamespaceList, Namespace) {
  out.write(reports::render_namespace_list(co_await client.namespace_list()));
}

Task<void> run(Client& client, Output& out, NamespaceCreate command, Namespace) {
  auto call = client.namespace_create(command.name);
  out.write(reports::render_namespace_create(command.name, co_await std::move(call)));
}

Task<void> run(Client& client, Output& out, NamespaceDelete command, Namespace) {
  auto call = client.namespace_delete(command.name);
  out.write(reports::render_namespace_delete(command.name, co_await std::move(call)));
}

}  // namespace

Task<void> run_command(Client& client, Output& out, const Commands& command, const Namespace& ns) {
  return std::visit([&](const auto& alternative) { return run(client, out, alternative, ns); },
                    command);
}

}  // namespace vexa_cli::commands
