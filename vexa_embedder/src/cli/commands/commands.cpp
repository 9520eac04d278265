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
void progress(Output& out, std::string_view line) {
  out.write(line);
  out.flush();
}

}  // namespace

Task<void> health(Client& client, Output& out) {
  out.write(reports::render_health(co_await client.health()));
}

Task<void> stats(Client& client, Output& out, Namespace ns) {
  auto call = client.stats(ns.value_or(kDefaultNamespace));
  out.write(reports::render_stats(co_await std::move(call)));
}

Task<void> embed(Client& client, Output& out, std::string text) {
  auto call = client.embed(std::vector<std::string>{std::move(text)});
  auto result = co_await std::move(call);
  out.write(reports::render_embed(result));
  keep_until_exit(std::move(result));
}

Task<void> search(Client& client, Output& out, std::string query, std::int64_t top_k,
                  Namespace ns) {
  auto call = client.search(query, top_k, std::move(ns), std::nullopt, std::nullopt);
  auto result = co_await std::move(call);
  reports::write_search(query, result, [&](std::string_view piece) { out.write(piece); });
  keep_until_exit(std::move(result));
}

Task<void> add(Client& client, Output& out, std::string id, std::string text, Namespace ns) {
  boost::json::object doc;
  // A boost::json::value copies the characters into its own storage: a move would not help.
  doc["id"] = id;
  doc["text"] = text;
  std::vector<boost::json::value> docs{boost::json::value(std::move(doc))};
  auto call = client.index_add(std::move(docs), std::move(ns));
  out.write(reports::render_add(co_await std::move(call)));
}

Task<void> remove(Client& client, Output& out, std::string id, Namespace ns) {
  auto call = client.index_delete(id, std::move(ns));
  out.write(reports::render_delete(id, co_await std::move(call)));
}

Task<void> count(Client& client, Output& out, Namespace ns) {
  auto call = client.index_count(std::move(ns));
  out.write(reports::render_count(co_await std::move(call)));
}

Task<void> clear(Client& client, Output& out, bool force, Namespace ns, int input_fd) {
  if (!force) {
    out.write(reports::kClearPrompt);
    errno = 0;
    if (!out.flush()) {
      throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(),
                              "writing the prompt");
    }
    if (!confirms(read_answer_line(input_fd))) {
      out.write(reports::kCancelled);
      co_return;
    }
  }
  auto call = client.index_clear(std::move(ns));
  out.write(reports::render_clear(co_await std::move(call)));
}

Task<void> rerank(Client& client, Output& out, std::string query, std::string docs,
                  std::int64_t top_k) {
  // A DOCS text that is not one JSON array fails here, before anything is sent.
  auto parsed = openrpc::json::from_json<std::vector<boost::json::value>>(docs);
  auto call = client.rerank(query, std::move(parsed), top_k);
  auto result = co_await std::move(call);
  reports::write_rerank(query, result, [&](std::string_view piece) { out.write(piece); });
  keep_until_exit(std::move(result));
}

Task<void> corpus_download(Client& client, Output& out) {
  progress(out, reports::kCorpusDownloadProgress);
  out.write(reports::render_corpus_download(co_await client.corpus_download()));
}

Task<void> corpus_stats(Client& client, Output& out) {
  out.write(reports::render_corpus_stats(co_await client.corpus_stats()));
}

Task<void> corpus_load(Client& client, Output& out, std::int64_t count, Namespace ns) {
  progress(out, reports::corpus_load_progress(count));
  auto call = client.corpus_load(count, std::move(ns));
  out.write(reports::render_corpus_load(co_await std::move(call)));
}

Task<void> benchmark(Client& client, Output& out, std::int64_t top_k, Namespace ns) {
  progress(out, reports::benchmark_progress(top_k));
  auto call = client.corpus_benchmark(std::nullopt, top_k, std::move(ns));
  out.write(reports::render_benchmark(co_await std::move(call)));
}

Task<void> namespace_list(Client& client, Output& out) {
  out.write(reports::render_namespace_list(co_await client.namespace_list()));
}

Task<void> namespace_create(Client& client, Output& out, std::string name) {
  auto call = client.namespace_create(name);
  out.write(reports::render_namespace_create(name, co_await std::move(call)));
}

Task<void> namespace_delete(Client& client, Output& out, std::string name) {
  auto call = client.namespace_delete(name);
  out.write(reports::render_namespace_delete(name, co_await std::move(call)));
}

}  // namespace vexa_cli::commands
