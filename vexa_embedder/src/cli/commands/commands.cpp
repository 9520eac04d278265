/*
 * Runs one command from request to printed answer. run_command picks the overload for the held
 * alternative; that coroutine builds its request from its own copies, awaits the client and hands
 * the result to show or show_long, which choose between JSON and the text report. Prompts and
 * progress lines go to the aside output and text reports to the answer output. Arguments that a
 * report names again are kept until it is printed, and large results are handed to keep_until_exit
 * only after printing.
 */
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

// Put into the request by Stats alone; the other commands that use a namespace pass an absent one
// on as absent.
constexpr const char* kDefaultNamespace = "default";

// Progress lines reach the terminal before the call that may take long. A failed flush is left
// to the output's own handling: the report that follows is what matters.
void progress(Printer out, std::string_view line) {
  // The JSON setting is not consulted here, so the line appears in both forms, on the aside
  // output.
  out.aside().write(line);
  out.aside().flush();
}

// The answer: the result's JSON, or the report that `write` hands to the output piece by piece.
template <class R, class Write>
void show_long(Printer out, const R& result, Write write) {
  // In JSON form `write` is never called, so no report text is built.
  if (out.json()) {
    out.json_line(vexa_embedder_sdk::raw_text(result));
  } else {
    // write_ranked reuses its buffer as soon as the sink returns, so a piece must not be kept
    // beyond this call.
    write(result, [&](std::string_view piece) { out.answer().write(piece); });
  }
}

// The same for a report that `render` makes whole.
template <class R, class Render>
void show(Printer out, const R& result, Render render) {
  // The rendered string is a temporary that lives until the sink returns, which is long enough for
  // a single piece.
  show_long(out, result, [&](const R& r, const reports::Sink& sink) { sink(render(r)); });
}

// Such a coroutine starts only when it is awaited, possibly after the caller's arguments are gone.
// The overloads therefore take the command and the namespace by value; the client is a reference
// and must outlive the run.
template <class T>
using Task = boost::asio::awaitable<T>;

// One overload per `Commands` alternative, each with the alternative's fields and the namespace
// as given (absent stays absent).
Task<void> run(Client& client, Printer out, Health, Namespace) {
  show(out, co_await client.health(), reports::render_health);
}

Task<void> run(Client& client, Printer out, Stats, Namespace ns) {
  // With no namespace given, the request names "default" explicitly.
  auto call = client.stats(ns.value_or(kDefaultNamespace));
  show(out, co_await std::move(call), reports::render_stats);
}

Task<void> run(Client& client, Printer out, Embed command, Namespace) {
  // The one text goes as a list of one, and render_embed reads only the first embedding. It can be
  // moved because the report does not repeat it.
  auto call = client.embed(std::vector<std::string>{std::move(command.text)});
  auto result = co_await std::move(call);
  show(out, result, reports::render_embed);
  // Comes last because it moves the result away, which the report above still reads.
  keep_until_exit(std::move(result));
}

Task<void> run(Client& client, Printer out, Search command, Namespace ns) {
  // The query stays in `command` because the heading shows it after the answer arrives. The
  // namespace can be moved: the report takes it from the result.
  auto call =
      client.search(command.query, command.top_k, std::move(ns), std::nullopt, std::nullopt);
  auto result = co_await std::move(call);
  show_long(out, result, [&](const auto& r, const reports::Sink& sink) {
    reports::write_search(command.query, r, sink);
  });
  keep_until_exit(std::move(result));
}

Task<void> run(Client& client, Printer out, Add command, Namespace ns) {
  boost::json::object doc;
  // A boost::json::value copies the characters into its own storage: a move would not help.
  doc["id"] = command.id;
  doc["text"] = command.text;
  std::vector<boost::json::value> docs{boost::json::value(std::move(doc))};
  // The request takes a list of documents, so the single one travels as a list of one.
  auto call = client.index_add(std::move(docs), std::move(ns));
  show(out, co_await std::move(call), reports::render_add);
}

Task<void> run(Client& client, Printer out, Delete command, Namespace ns) {
  // The id is not moved, since the report names the id that was asked for.
  auto call = client.index_delete(command.id, std::move(ns));
  show(out, co_await std::move(call),
       [&](const auto& r) { return reports::render_delete(command.id, r); });
}

Task<void> run(Client& client, Printer out, Count, Namespace ns) {
  auto call = client.index_count(std::move(ns));
  show(out, co_await std::move(call), reports::render_count);
}

// Reads the confirmation from standard input unless forced.
Task<void> run(Client& client, Printer out, Clear command, Namespace ns) {
  if (!command.force) {
    out.aside().write(reports::kClearPrompt);
    // Cleared so that a failed flush cannot report an older error; if the flush sets none, EIO
    // stands in.
    errno = 0;
    // A prompt that could not be written ends the command here, before an answer is read or
    // anything is cleared.
    if (!out.aside().flush()) {
      throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                              "writing the prompt");
    }
    // End of input gives an empty answer, which does not confirm; neither does "yes".
    if (!confirms(read_answer_line(STDIN_FILENO))) {
      // Cancelling is a normal return: no request is sent, and the answer output gets nothing, in
      // JSON form too.
      out.aside().write(reports::kCancelled);
      co_return;
    }
  }
  auto call = client.index_clear(std::move(ns));
  show(out, co_await std::move(call), reports::render_clear);
}

Task<void> run(Client& client, Printer out, Rerank command, Namespace) {
  // A DOCS text that is not one JSON array fails here, before anything is sent.
  auto parsed = openrpc::json::from_json<std::vector<boost::json::value>>(command.docs);
  // The parsed documents are handed over, while the query is kept for the report's heading.
  auto call = client.rerank(command.query, std::move(parsed), command.top_k);
  auto result = co_await std::move(call);
  show_long(out, result, [&](const auto& r, const reports::Sink& sink) {
    reports::write_rerank(command.query, r, sink);
  });
  keep_until_exit(std::move(result));
}

Task<void> run(Client& client, Printer out, CorpusDownload, Namespace) {
  progress(out, reports::kCorpusDownloadProgress);
  show(out, co_await client.corpus_download(), reports::render_corpus_download);
}

Task<void> run(Client& client, Printer out, CorpusStats, Namespace) {
  show(out, co_await client.corpus_stats(), reports::render_corpus_stats);
}

Task<void> run(Client& client, Printer out, CorpusLoad command, Namespace ns) {
  progress(out, reports::corpus_load_progress(command.count));
  auto call = client.corpus_load(command.count, std::move(ns));
  show(out, co_await std::move(call), reports::render_corpus_load);
}

Task<void> run(Client& client, Printer out, Benchmark command, Namespace ns) {
  progress(out, reports::benchmark_progress(command.top_k));
  // The first argument is left unset; only top_k and the namespace come from the command line.
  auto call = client.corpus_benchmark(std::nullopt, command.top_k, std::move(ns));
  show(out, co_await std::move(call), reports::render_benchmark);
}

Task<void> run(Client& client, Printer out, NamespaceList, Namespace) {
  show(out, co_await client.namespace_list(), reports::render_namespace_list);
}

Task<void> run(Client& client, Printer out, NamespaceCreate command, Namespace) {
  // The name is kept after the call because the report falls back on it when the result carries
  // none.
  auto call = client.namespace_create(command.name);
  show(out, co_await std::move(call),
       [&](const auto& r) { return reports::render_namespace_create(command.name, r); });
}

Task<void> run(Client& client, Printer out, NamespaceDelete command, Namespace) {
  auto call = client.namespace_delete(command.name);
  show(out, co_await std::move(call),
       [&](const auto& r) { return reports::render_namespace_delete(command.name, r); });
}

}  // namespace

// Not a coroutine itself: it returns the awaitable of the chosen overload. An alternative that no
// overload accepts fails to compile here.
Task<void> run_command(Client& client, Printer out, const Commands& command, const Namespace& ns) {
  return std::visit([&](const auto& alternative) { return run(client, out, alternative, ns); },
                    command);
}

}  // namespace vexa_cli::commands
