#include "commands.hpp"

#include <openrpc/json/record.hpp>
#include <vexa_embedder/cli/commands/reports.hpp>
#include <vexa_embedder_sdk/lib/client.hpp>
#include "confirmation.hpp"
#include "keep_until_exit.hpp"

#include <boost/json/object.hpp>

#include <cerrno>
#include <system_error>
#include <vector>

namespace vexa_cli::commands {

namespace {

constexpr const char* kDefaultNamespace = "default";

// Progress lines reach the terminal before the call that may take long. A failed flush is left
// to the output's own handling: the report that follows is what matters.
void progress(Printer out, std::string_view line) {
  out.aside().write(line);
  out.aside().flush();
}

// The answer: the result's JSON, or the report that `render` makes of it.
template <class R, class Render>
void show(Printer out, const R& result, Render render) {
  if (out.json()) {
    out.json_line(vexa_embedder_sdk::raw_text(result));
  } else {
    out.answer().write(render(result));
  }
}

// The same for a long report, which `write` hands to the output piece by piece.
template <class R, class Write>
void show_long(Printer out, const R& result, Write write) {
  if (out.json()) {
    out.json_line(vexa_embedder_sdk::raw_text(result));
  } else {
    write(result, [&](std::string_view piece) { out.answer().write(piece); });
  }
}

}  // namespace

Task<void> health(Client& client, Printer out) {
  show(out, co_await client.health(), reports::render_health);
}

Task<void> stats(Client& client, Printer out, Namespace ns) {
  auto call = client.stats(ns.value_or(kDefaultNamespace));
  show(out, co_await std::move(call), reports::render_stats);
}

Task<void> embed(Client& client, Printer out, std::string text) {
  auto call = client.embed(std::vector<std::string>{std::move(text)});
  auto result = co_await std::move(call);
  show(out, result, reports::render_embed);
  keep_until_exit(std::move(result));
}

Task<void> search(Client& client, Printer out, std::string query, std::int64_t top_k,
                  Namespace ns) {
  auto call = client.search(query, top_k, std::move(ns), std::nullopt, std::nullopt);
  auto result = co_await std::move(call);
  show_long(out, result, [&](const auto& r, const reports::Sink& sink) {
    reports::write_search(query, r, sink);
  });
  keep_until_exit(std::move(result));
}

Task<void> add(Client& client, Printer out, std::string id, std::string text, Namespace ns) {
  boost::json::object doc;
  // A boost::json::value copies the characters into its own storage: a move would not help.
  doc["id"] = id;
  doc["text"] = text;
  std::vector<boost::json::value> docs{boost::json::value(std::move(doc))};
  auto call = client.index_add(std::move(docs), std::move(ns));
  show(out, co_await std::move(call), reports::render_add);
}

Task<void> remove(Client& client, Printer out, std::string id, Namespace ns) {
  auto call = client.index_delete(id, std::move(ns));
  show(out, co_await std::move(call), [&](const auto& r) { return reports::render_delete(id, r); });
}

Task<void> count(Client& client, Printer out, Namespace ns) {
  auto call = client.index_count(std::move(ns));
  show(out, co_await std::move(call), reports::render_count);
}

Task<void> clear(Client& client, Printer out, bool force, Namespace ns, int input_fd) {
  if (!force) {
    out.aside().write(reports::kClearPrompt);
    errno = 0;
    if (!out.aside().flush()) {
      throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                              "writing the prompt");
    }
    if (!confirms(read_answer_line(input_fd))) {
      out.aside().write(reports::kCancelled);
      co_return;
    }
  }
  auto call = client.index_clear(std::move(ns));
  show(out, co_await std::move(call), reports::render_clear);
}

Task<void> rerank(Client& client, Printer out, std::string query, std::string docs,
                  std::int64_t top_k) {
  // A DOCS text that is not one JSON array fails here, before anything is sent.
  auto parsed = openrpc::json::from_json<std::vector<boost::json::value>>(docs);
  auto call = client.rerank(query, std::move(parsed), top_k);
  auto result = co_await std::move(call);
  show_long(out, result, [&](const auto& r, const reports::Sink& sink) {
    reports::write_rerank(query, r, sink);
  });
  keep_until_exit(std::move(result));
}

Task<void> corpus_download(Client& client, Printer out) {
  progress(out, reports::kCorpusDownloadProgress);
  show(out, co_await client.corpus_download(), reports::render_corpus_download);
}

Task<void> corpus_stats(Client& client, Printer out) {
  show(out, co_await client.corpus_stats(), reports::render_corpus_stats);
}

Task<void> corpus_load(Client& client, Printer out, std::int64_t count, Namespace ns) {
  progress(out, reports::corpus_load_progress(count));
  auto call = client.corpus_load(count, std::move(ns));
  show(out, co_await std::move(call), reports::render_corpus_load);
}

Task<void> benchmark(Client& client, Printer out, std::int64_t top_k, Namespace ns) {
  progress(out, reports::benchmark_progress(top_k));
  auto call = client.corpus_benchmark(std::nullopt, top_k, std::move(ns));
  show(out, co_await std::move(call), reports::render_benchmark);
}

Task<void> namespace_list(Client& client, Printer out) {
  show(out, co_await client.namespace_list(), reports::render_namespace_list);
}

Task<void> namespace_create(Client& client, Printer out, std::string name) {
  auto call = client.namespace_create(name);
  show(out, co_await std::move(call),
       [&](const auto& r) { return reports::render_namespace_create(name, r); });
}

Task<void> namespace_delete(Client& client, Printer out, std::string name) {
  auto call = client.namespace_delete(name);
  show(out, co_await std::move(call),
       [&](const auto& r) { return reports::render_namespace_delete(name, r); });
}

}  // namespace vexa_cli::commands
