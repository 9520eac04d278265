/*
 * Implements the embedding, search, indexing and corpus methods that a dispatcher calls by name. A
 * handler typically reads its params into a struct, resolves the namespace, works on the shared
 * store_, embedder_, reranker_ and corpus_, and serialises a result struct to JSON text. Bad input
 * and missing namespaces leave as an RpcFault. Reading handlers go through existing(), which never
 * creates anything, while index.add and corpus.load go through obtain(), which does. The corpus
 * has its own order: download, then load into a namespace, then benchmark without explicit
 * queries.
 */
#include "embedder_service.hpp"

#include "../common/stopwatch.hpp"
#include "embedder_records.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace standins {
namespace {

// Binary megabyte: 3145728 bytes are reported as 3.0.
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr std::int64_t kDefaultTopK = 10;

// Only an absent name means the default. An empty string is kept as given, so obtain() refuses it
// and existing() does not find it.
std::string name_or_default(const std::optional<std::string>& name) {
  return name ? *name : std::string(DocumentStore::kDefaultNamespace);
}

std::size_t top_k_of(const std::optional<std::int64_t>& top_k, std::int64_t fallback) {
  const std::int64_t k = top_k.value_or(fallback);
  // Checked before the cast, since -1 would become a huge std::size_t and ask for everything. Zero
  // is allowed and gives an empty result.
  if (k < 0) throw RpcFault::invalid_params("top_k must not be negative");
  return static_cast<std::size_t>(k);
}

boost::json::array values_of(const Vector& v) {
  boost::json::array values;
  values.reserve(v.size());
  for (const double x : v) values.emplace_back(x);
  return values;
}

// A text document of index.add or rerank: an object with a string "text" (and "id"), or a
// bare string. `position` names it in a refusal and stands in for a missing id in rerank.
struct TextDocument {
  std::string id;
  std::string text;
  // Stays null unless the input carried an object; hit_object later leaves a null out of its
  // reply.
  boost::json::value metadata;
};

// Turns one input document into a TextDocument or throws an RpcFault that names its place, such as
// "docs[2].text must be a string". With `id_required` false, a bare string at position 2 gets the
// id "2"; with it true, a bare string falls through to the object check and is refused.
TextDocument text_document(const boost::json::value& doc, std::size_t position, bool id_required) {
  const std::string where = "docs[" + std::to_string(position) + "]";
  if (doc.is_string() && !id_required) {
    return {std::to_string(position), std::string(doc.get_string()), nullptr};
  }
  const auto* object = doc.if_object();
  if (!object) throw RpcFault::invalid_params(where + " must be an object with id and text");
  TextDocument out;
  const auto* id = object->if_contains("id");
  if (id && id->is_string()) {
    out.id = std::string(id->get_string());
  } else if (id && id->is_int64()) {
    out.id = std::to_string(id->get_int64());
  } else if (id_required || id) {
    throw RpcFault::invalid_params(where + ".id must be a string");
  } else {
    out.id = std::to_string(position);
  }
  const auto* text = object->if_contains("text");
  if (!text || !text->is_string()) throw RpcFault::invalid_params(where + ".text must be a string");
  out.text = std::string(text->get_string());
  // Unlike the id, a null metadata counts as absent.
  if (const auto* metadata = object->if_contains("metadata"); metadata && !metadata->is_null()) {
    if (!metadata->is_object())
      throw RpcFault::invalid_params(where + ".metadata must be an object");
    out.metadata = *metadata;
  }
  return out;
}

// Copies the fields out of the document, so the reply no longer depends on the pointer in the hit.
boost::json::object hit_object(const Hit& hit) {
  boost::json::object out;
  out["id"] = hit.document->id;
  out["score"] = hit.score;
  out["text"] = hit.document->text;
  if (!hit.document->metadata.is_null()) out["metadata"] = hit.document->metadata;
  return out;
}

// Whole milliseconds, rounded down: 1999 microseconds give 1, and anything under 1000 gives 0.
std::int64_t ms(std::int64_t us) {
  return us / 1000;
}

}  // namespace

void EmbedderService::register_methods(RpcDispatcher& dispatcher) {
  // Wraps a member function in a callable of the form the dispatcher is given. The callable keeps
  // `this`, so the service must stay at the same address for as long as the dispatcher can call
  // it.
  const auto bind = [this](std::string (EmbedderService::*method)(const boost::json::value&)) {
    return [this, method](const boost::json::value& params) { return (this->*method)(params); };
  };
  dispatcher.add_sync("health", bind(&EmbedderService::health));
  dispatcher.add_sync("stats", bind(&EmbedderService::stats));
  dispatcher.add_sync("embed", bind(&EmbedderService::embed));
  dispatcher.add_sync("search", bind(&EmbedderService::search));
  dispatcher.add_sync("rerank", bind(&EmbedderService::rerank));
  dispatcher.add_sync("index.add", bind(&EmbedderService::index_add));
  dispatcher.add_sync("index.delete", bind(&EmbedderService::index_delete));
  dispatcher.add_sync("index.count", bind(&EmbedderService::index_count));
  dispatcher.add_sync("index.clear", bind(&EmbedderService::index_clear));
  dispatcher.add_sync("namespace.list", bind(&EmbedderService::namespace_list));
  dispatcher.add_sync("namespace.create", bind(&EmbedderService::namespace_create));
  dispatcher.add_sync("namespace.delete", bind(&EmbedderService::namespace_delete));
  dispatcher.add_sync("corpus.download", bind(&EmbedderService::corpus_download));
  dispatcher.add_sync("corpus.stats", bind(&EmbedderService::corpus_stats));
  dispatcher.add_sync("corpus.load", bind(&EmbedderService::corpus_load));
  dispatcher.add_sync("corpus.benchmark", bind(&EmbedderService::corpus_benchmark));
}

// Looks up without creating, so a mistyped name is an error and not a new empty namespace. The
// reference is good until that namespace is deleted.
Namespace& EmbedderService::existing(const std::optional<std::string>& name) {
  const std::string wanted = name_or_default(name);
  Namespace* ns = store_.find(wanted);
  if (!ns) throw RpcFault::not_found("Namespace not found: " + wanted);
  return *ns;
}

Namespace& EmbedderService::obtain(const std::optional<std::string>& name) {
  const std::string wanted = name_or_default(name);
  // Checked before the store is touched, so a refused name leaves no namespace behind.
  if (!valid_namespace_name(wanted)) {
    throw RpcFault::invalid_params("namespace names are 1 to 64 letters, digits, '-', '_' or '.'");
  }
  return store_.obtain(wanted);
}

std::string EmbedderService::health(const boost::json::value&) {
  HealthResult result;
  result.doc_count = static_cast<std::int64_t>(store_.total_documents());
  result.model = std::string(HashedEmbedder::kModel);
  result.namespaces = static_cast<std::int64_t>(store_.namespaces().size());
  return openrpc::json::to_json(result);
}

std::string EmbedderService::stats(const boost::json::value& params) {
  const auto p = read_params<NamespaceParams>(params);
  const Namespace& ns = existing(p.namespace_);
  // Computed from the document count, not by measuring the vectors: this holds while every stored
  // vector has kDimensions values. total_bytes below is summed from the documents and includes ids
  // and texts.
  const std::size_t vector_bytes = ns.size() * HashedEmbedder::kDimensions * sizeof(double);
  StatsResult result;
  result.namespace_ = name_or_default(p.namespace_);
  // Everything lives in memory: nothing is kept in a database file.
  result.documents = boost::json::object{{"in_memory", ns.size()}, {"in_storage", 0}};
  result.memory = boost::json::object{{"vectors_mb", static_cast<double>(vector_bytes) / kMegabyte},
                                      {"total_bytes", ns.storage_bytes()}};
  result.storage = boost::json::object{{"db_mb", 0.0}, {"persistent", false}};
  result.config = boost::json::object{{"embed_dim", HashedEmbedder::kDimensions},
                                      {"model", HashedEmbedder::kModel},
                                      {"precision", HashedEmbedder::kPrecision},
                                      {"quality_level", ns.quality_level()}};
  return openrpc::json::to_json(result);
}

std::string EmbedderService::embed(const boost::json::value& params) {
  const auto p = read_params<EmbedParams>(params);
  EmbedResult result;
  result.dimensions = static_cast<std::int64_t>(HashedEmbedder::kDimensions);
  result.model = std::string(HashedEmbedder::kModel);
  result.precision = std::string(HashedEmbedder::kPrecision);
  // Embeddings keep the order of the texts, and `index` repeats the position so that a client can
  // match them up. No texts give an empty list.
  for (std::size_t i = 0; i < p.texts.size(); ++i) {
    result.embeddings.push_back(
        boost::json::object{{"index", i}, {"values", values_of(embedder_.embed(p.texts[i]))}});
  }
  return openrpc::json::to_json(result);
}

// Runs in one or two stages. The first ranks the namespace by vector similarity, with filters
// applied before the cut, so top_k counts matching documents. The optional second stage scores the
// survivors again against their text and vector and cuts the list back to top_k.
std::string EmbedderService::search(const boost::json::value& params) {
  const auto p = read_params<SearchParams>(params);
  const std::size_t top_k = top_k_of(p.top_k, kDefaultTopK);
  const Namespace& ns = existing(p.namespace_);
  const Vector query = embedder_.embed(p.query);
  // Points into `p`, which must stay alive until the search is done.
  const Filters* filters = p.filters ? &*p.filters : nullptr;
  // With the reranker, a wider first stage gives it candidates to reorder.
  std::vector<Hit> hits =
      ns.search(query, p.use_reranker.value_or(false) ? top_k * 3 : top_k, filters);
  if (p.use_reranker.value_or(false)) {
    for (Hit& hit : hits) {
      // Replaces the first-stage score, so with the reranker on, the reply shows the reranker's
      // scores and not the similarities.
      hit.score = reranker_.score(p.query, query, hit.document->text, hit.document->vector);
    }
    // Stable, so candidates that the reranker scores equally keep their first-stage order.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.score > b.score; });
    if (hits.size() > top_k) hits.resize(top_k);
  }
  SearchResult result;
  result.namespace_ = name_or_default(p.namespace_);
  for (const Hit& hit : hits) result.hits.push_back(hit_object(hit));
  return openrpc::json::to_json(result);
}

// Scores documents sent with the call; nothing is read from or written to the store. The reply is
// a bare array, not an object with fields.
std::string EmbedderService::rerank(const boost::json::value& params) {
  const auto p = read_params<RerankParams>(params);
  // Without top_k every document comes back, just reordered.
  const std::size_t top_k = top_k_of(p.top_k, static_cast<std::int64_t>(p.docs.size()));
  const Vector query = embedder_.embed(p.query);
  struct Scored {
    TextDocument doc;
    double score;
  };
  std::vector<Scored> scored;
  for (std::size_t i = 0; i < p.docs.size(); ++i) {
    // A malformed document throws here and ends the whole call, so there are no partial results.
    // Metadata is checked but is not part of the reply.
    TextDocument doc = text_document(p.docs[i], i, false);
    const double score = reranker_.score(p.query, query, doc.text, embedder_.embed(doc.text));
    scored.push_back({std::move(doc), score});
  }
  // Stable, so documents with equal scores stay in the order they were sent.
  std::stable_sort(scored.begin(), scored.end(),
                   [](const Scored& a, const Scored& b) { return a.score > b.score; });
  if (scored.size() > top_k) scored.resize(top_k);
  std::vector<boost::json::value> out;
  out.reserve(scored.size());
  for (const Scored& s : scored) {
    out.push_back(boost::json::object{{"id", s.doc.id}, {"score", s.score}, {"text", s.doc.text}});
  }
  return openrpc::json::to_json(out);
}

std::string EmbedderService::index_add(const boost::json::value& params) {
  const auto p = read_params<IndexAddParams>(params);
  // Every document is checked before any is stored, so a refused call changes nothing.
  std::vector<TextDocument> docs;
  for (std::size_t i = 0; i < p.docs.size(); ++i) docs.push_back(text_document(p.docs[i], i, true));
  // Comes after the checks, so a refused call does not create the namespace either.
  Namespace& ns = obtain(p.namespace_);
  for (TextDocument& doc : docs) {
    // The text must be embedded before the next statement moves it into the store.
    Vector vector = embedder_.embed(doc.text);
    ns.put({std::move(doc.id), std::move(doc.text), std::move(doc.metadata), std::move(vector)});
  }
  IndexAddResult result;
  // Counts the documents sent, not the new ids. Sending three documents of which two share an id
  // to an empty namespace gives added 3 and total 2, because the later one replaces the earlier.
  // The moves above emptied the elements but left the size of `docs` unchanged.
  result.added = static_cast<std::int64_t>(docs.size());
  result.namespace_ = name_or_default(p.namespace_);
  result.total = static_cast<std::int64_t>(ns.size());
  return openrpc::json::to_json(result);
}

std::string EmbedderService::index_delete(const boost::json::value& params) {
  const auto p = read_params<IndexDeleteParams>(params);
  Namespace& ns = existing(p.namespace_);
  IndexDeleteResult result;
  // An unknown id is not an error: the reply says deleted false. An unknown namespace has already
  // thrown above.
  result.deleted = ns.remove(p.id);
  result.id = p.id;
  result.namespace_ = name_or_default(p.namespace_);
  return openrpc::json::to_json(result);
}

std::string EmbedderService::index_count(const boost::json::value& params) {
  const auto p = read_params<NamespaceParams>(params);
  // A missing namespace is reported as not found, which keeps it distinct from an existing one
  // with a count of 0.
  const Namespace& ns = existing(p.namespace_);
  IndexCountResult result;
  result.count = static_cast<std::int64_t>(ns.size());
  result.namespace_ = name_or_default(p.namespace_);
  return openrpc::json::to_json(result);
}

std::string EmbedderService::index_clear(const boost::json::value& params) {
  const auto p = read_params<NamespaceParams>(params);
  Namespace& ns = existing(p.namespace_);
  IndexClearResult result;
  // Only the documents go; the namespace itself stays and can be filled again.
  result.removed = static_cast<std::int64_t>(ns.clear());
  result.namespace_ = name_or_default(p.namespace_);
  return openrpc::json::to_json(result);
}

std::string EmbedderService::namespace_list(const boost::json::value&) {
  NamespaceListResult result;
  // The map is ordered, so the list is sorted by name. storage_bytes walks the documents of each
  // namespace, so the cost of this call grows with everything stored.
  for (const auto& [name, ns] : store_.namespaces()) {
    result.namespaces.push_back(boost::json::object{{"name", name},
                                                    {"doc_count", ns.size()},
                                                    {"storage_bytes", ns.storage_bytes()},
                                                    {"quality_level", ns.quality_level()}});
  }
  return openrpc::json::to_json(result);
}

std::string EmbedderService::namespace_create(const boost::json::value& params) {
  const auto p = read_params<NameParams>(params);
  if (!valid_namespace_name(p.name)) {
    throw RpcFault::invalid_params("namespace names are 1 to 64 letters, digits, '-', '_' or '.'");
  }
  NamespaceCreateResult result;
  // Creating a name that exists is not an error: it answers created false and leaves the documents
  // there alone.
  result.created = store_.create(p.name);
  result.name = p.name;
  return openrpc::json::to_json(result);
}

std::string EmbedderService::namespace_delete(const boost::json::value& params) {
  const auto p = read_params<NameParams>(params);
  // Must come before the removal: DocumentStore::remove has no such check, and calls that omit the
  // namespace rely on the default one existing.
  if (p.name == DocumentStore::kDefaultNamespace) {
    throw RpcFault::conflict("The default namespace cannot be deleted; use index.clear");
  }
  NamespaceDeleteResult result;
  // The optional separates two cases that both remove 0 documents: an empty namespace gives
  // deleted true, a missing one deleted false.
  const auto removed = store_.remove(p.name);
  result.deleted = removed.has_value();
  result.docs_removed = static_cast<std::int64_t>(removed.value_or(0));
  result.name = p.name;
  return openrpc::json::to_json(result);
}

std::string EmbedderService::corpus_download(const boost::json::value&) {
  TriviaCorpus::DownloadReport report;
  try {
    report = corpus_.download();
  } catch (const std::runtime_error& e) {
    throw RpcFault(RpcFault::kInternalError, std::string("Corpus download failed: ") + e.what());
  }
  CorpusDownloadResult result;
  result.count = static_cast<std::int64_t>(corpus_.entries().size());
  result.db_path = corpus_.db_path();
  result.status = "stored from the bundled corpus file (no network download)";
  result.timing =
      boost::json::object{{"download_ms", ms(report.copy_us)}, {"parse_ms", ms(report.parse_us)}};
  return openrpc::json::to_json(result);
}

std::string EmbedderService::corpus_stats(const boost::json::value&) {
  CorpusStatsResult result;
  try {
    // Reading the entries can throw, hence the try. An empty corpus is not an error here and
    // reports a count of 0, while corpus.load refuses it.
    result.count = static_cast<std::int64_t>(corpus_.entries().size());
  } catch (const std::runtime_error& e) {
    throw RpcFault(RpcFault::kInternalError, std::string("Corpus store unreadable: ") + e.what());
  }
  result.db_path = corpus_.db_path();
  result.size_bytes = corpus_.size_bytes();
  result.size_mb = static_cast<double>(result.size_bytes) / kMegabyte;
  return openrpc::json::to_json(result);
}

// Copies the first `count` corpus entries, or all of them, into a namespace in three separately
// timed passes: build the documents, embed them, put them in the store. The checks on count and on
// an empty corpus come before obtain(), so a refused call creates no namespace.
std::string EmbedderService::corpus_load(const boost::json::value& params) {
  const auto p = read_params<CorpusLoadParams>(params);
  if (p.count && *p.count < 0) throw RpcFault::invalid_params("count must not be negative");
  const std::vector<CorpusEntry>& entries = corpus_.entries();
  if (entries.empty()) {
    throw RpcFault::not_found("Corpus not downloaded: call corpus.download first");
  }
  Namespace& ns = obtain(p.namespace_);
  // A count above the corpus size is clipped: 5000 requested from 800 entries loads 800. The cast
  // is fine because negative counts were refused above.
  const std::size_t wanted =
      p.count ? std::min(static_cast<std::size_t>(*p.count), entries.size()) : entries.size();

  Stopwatch watch;
  std::vector<Document> docs;
  docs.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    const CorpusEntry& entry = entries[i];
    // The corpus id becomes the document id, which corpus.benchmark uses to find the expected
    // answer. The metadata values are strings, so a search filter such as source = "trivia"
    // matches them. The vector stays empty until the embedding pass.
    docs.push_back(
        {entry.id,
         entry.passage,
         boost::json::object{
             {"source", "trivia"}, {"question", entry.question}, {"answer", entry.answer}},
         {}});
  }
  const std::int64_t store_us = watch.lap_us();
  for (Document& doc : docs) doc.vector = embedder_.embed(doc.text);
  const std::int64_t embed_us = watch.lap_us();
  // Put replaces by id, so loading the same entries twice does not duplicate them; `loaded` still
  // counts them all.
  for (Document& doc : docs) ns.put(std::move(doc));
  const std::int64_t index_us = watch.lap_us();

  // At least 1, since a load too short for the clock would otherwise divide by zero below.
  const std::int64_t total_us = std::max<std::int64_t>(store_us + embed_us + index_us, 1);
  CorpusLoadResult result;
  result.corpus_total = static_cast<std::int64_t>(entries.size());
  result.loaded = static_cast<std::int64_t>(wanted);
  result.namespace_ = name_or_default(p.namespace_);
  result.quality_level = ns.quality_level();
  result.timing = boost::json::object{
      {"embed_ms", ms(embed_us)}, {"index_ms", ms(index_us)}, {"store_ms", ms(store_us)}};
  // 500 documents in 250000 microseconds give 500 * 1000000 / 250000 = 2000 per second and 0.5 ms
  // per document. The rate is an integer division and rounds down.
  result.performance = boost::json::object{
      {"docs_per_second", static_cast<std::int64_t>(wanted) * 1000000 / total_us},
      {"ms_per_doc",
       wanted ? static_cast<double>(total_us) / 1000.0 / static_cast<double>(wanted) : 0.0}};
  return openrpc::json::to_json(result);
}

// Times embedding and search for each query and, where the right passage is known, checks whether
// it came first. Queries come from the caller or, without any, from corpus questions whose
// passages are in the namespace.
std::string EmbedderService::corpus_benchmark(const boost::json::value& params) {
  const auto p = read_params<CorpusBenchmarkParams>(params);
  const std::size_t top_k = top_k_of(p.top_k, kDefaultTopK);
  const Namespace& ns = existing(p.namespace_);

  // Each query with the id of the passage that answers it, when known.
  std::vector<std::pair<std::string, std::string>> queries;
  if (p.queries) {
    // The empty second value marks a query with no known answer, which is timed but not judged.
    for (const auto& q : *p.queries) queries.emplace_back(q, "");
  } else {
    for (const CorpusEntry& entry : corpus_.entries()) {
      if (queries.size() == kBenchmarkQueries) break;
      // Skips entries whose passage is not in this namespace, since such a question could never be
      // answered correctly and would lower the accuracy.
      if (ns.documents().count(entry.id)) queries.emplace_back(entry.question, entry.id);
    }
    // Applies only to queries taken from the corpus. An empty list from the caller passes and
    // yields zero averages.
    if (queries.empty()) {
      throw RpcFault::not_found("No corpus documents in namespace '" +
                                name_or_default(p.namespace_) + "': call corpus.load first");
    }
  }

  CorpusBenchmarkResult result;
  std::int64_t embed_sum = 0;
  std::int64_t search_sum = 0;
  std::size_t correct = 0;
  std::size_t judged = 0;
  for (const auto& [query, expected] : queries) {
    // A fresh watch for each query keeps the JSON building at the end of the loop body out of the
    // timings.
    Stopwatch watch;
    const Vector vector = embedder_.embed(query);
    const std::int64_t embed_us = watch.lap_us();
    const std::vector<Hit> hits = ns.search(vector, top_k);
    const std::int64_t search_us = watch.lap_us();
    embed_sum += embed_us;
    search_sum += search_us;
    boost::json::object entry{{"query", query},
                              {"embed_us", embed_us},
                              {"search_us", search_us},
                              {"total_us", embed_us + search_us}};
    // Happens when the namespace is empty or top_k is 0; a judged query then counts as wrong.
    if (hits.empty()) {
      entry["top_result"] = nullptr;
    } else {
      entry["top_result"] =
          boost::json::object{{"id", hits.front().document->id}, {"score", hits.front().score}};
    }
    if (!expected.empty()) {
      // Only the first hit counts, so raising top_k above 1 does not change the accuracy.
      const bool hit = !hits.empty() && hits.front().document->id == expected;
      entry["expected_id"] = expected;
      entry["correct"] = hit;
      ++judged;
      if (hit) ++correct;
    }
    result.results.push_back(std::move(entry));
  }
  // 1 stands in for an empty query list, so the averages become 0 and not NaN.
  const double n = queries.empty() ? 1.0 : static_cast<double>(queries.size());
  result.avg_embed_us = static_cast<double>(embed_sum) / n;
  result.avg_search_us = static_cast<double>(search_sum) / n;
  result.avg_total_us = static_cast<double>(embed_sum + search_sum) / n;
  result.namespace_ = name_or_default(p.namespace_);
  result.quality_level = ns.quality_level();
  result.queries = static_cast<std::int64_t>(queries.size());
  // Divides by the judged queries only: 15 correct of 20 judged gives 0.75. With queries from the
  // caller nothing is judged, and 0.0 then means "not measured".
  result.top1_accuracy = judged ? static_cast<double>(correct) / static_cast<double>(judged) : 0.0;
  result.top_k = static_cast<std::int64_t>(top_k);
  return openrpc::json::to_json(result);
}

}  // namespace standins
