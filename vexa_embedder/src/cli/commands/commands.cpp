#include "cli/commands/commands.hpp"

#include "cli/commands/confirmation.hpp"
#include "cli/commands/reports.hpp"
#include "json/record.hpp"
#include "lib/client.hpp"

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
  out.write(reports::render_stats(co_await client.stats(ns.value_or(kDefaultNamespace))));
}

Task<void> embed(Client& client, Output& out, std::string text) {
  // Braced lists inside a co_await expression trip GCC 12, hence the named vectors here.
  std::vector<std::string> texts{text};
  out.write(reports::render_embed(co_await client.embed(std::move(texts))));
}

Task<void> search(Client& client, Output& out, std::string query, std::int64_t top_k,
                  Namespace ns) {
  auto result = co_await client.search(query, top_k, ns, std::nullopt, std::nullopt);
  reports::write_search(query, result, [&](std::string_view piece) { out.write(piece); });
}

Task<void> add(Client& client, Output& out, std::string id, std::string text, Namespace ns) {
  boost::json::object doc;
  doc["id"] = id;
  doc["text"] = text;
  std::vector<boost::json::value> docs{boost::json::value(std::move(doc))};
  out.write(reports::render_add(co_await client.index_add(std::move(docs), ns)));
}

Task<void> remove(Client& client, Output& out, std::string id, Namespace ns) {
  out.write(reports::render_delete(id, co_await client.index_delete(id, ns)));
}

Task<void> count(Client& client, Output& out, Namespace ns) {
  out.write(reports::render_count(co_await client.index_count(ns)));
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
  out.write(reports::render_clear(co_await client.index_clear(ns)));
}

Task<void> rerank(Client& client, Output& out, std::string query, std::string docs,
                  std::int64_t top_k) {
  // A DOCS text that is not one JSON array fails here, before anything is sent.
  auto parsed = openrpc::json::from_json<std::vector<boost::json::value>>(docs);
  auto result = co_await client.rerank(query, std::move(parsed), top_k);
  reports::write_rerank(query, result, [&](std::string_view piece) { out.write(piece); });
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
  out.write(reports::render_corpus_load(co_await client.corpus_load(count, ns)));
}

Task<void> benchmark(Client& client, Output& out, std::int64_t top_k, Namespace ns) {
  progress(out, reports::benchmark_progress(top_k));
  out.write(reports::render_benchmark(co_await client.corpus_benchmark(std::nullopt, top_k, ns)));
}

Task<void> namespace_list(Client& client, Output& out) {
  out.write(reports::render_namespace_list(co_await client.namespace_list()));
}

Task<void> namespace_create(Client& client, Output& out, std::string name) {
  out.write(reports::render_namespace_create(name, co_await client.namespace_create(name)));
}

Task<void> namespace_delete(Client& client, Output& out, std::string name) {
  out.write(reports::render_namespace_delete(name, co_await client.namespace_delete(name)));
}

}  // namespace vexa_cli::commands
