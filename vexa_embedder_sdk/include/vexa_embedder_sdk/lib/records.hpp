#pragma once
// Params and result records of the embedding service's methods, named after the method.
//
// Params records list their keys in wire order and leave empty optionals out. Result records
// are read tolerantly: every field is optional (a missing key or null is absent), unknown keys
// are skipped, and the fields are declared in alphabetical order. Each result record also keeps
// the result's own text (`raw`, no field of the wire), for callers that show the answer as the
// service wrote it.

#include <openrpc/json/record.hpp>

#include <boost/json/value.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vexa_embedder_sdk {

namespace rec = openrpc::json;
using JsonValue = boost::json::value;
using JsonValues = std::vector<JsonValue>;
// Result values: checked in full, kept as their text in the answer, looked into on demand.
using LazyValue = openrpc::json::LazyValue;
using LazyValues = openrpc::json::LazyValues;

// A result record that keeps its own text (`raw`) beside the fields read from it.
template <class T>
concept KeepsRaw = rec::Record<T> && std::same_as<decltype(T::raw), LazyValue>;

// The result's own text: a record's `raw`, or the array itself.
template <KeepsRaw T>
std::string_view raw_text(const T& result) {
  return result.raw.text();
}
inline std::string_view raw_text(const LazyValues& result) {
  return result.text();
}

// ---- params ----------------------------------------------------------------------------------

// The params of "namespace.list", "corpus.download" and "corpus.stats", which take none:
// always the empty object.
struct EmptyParams {
  static constexpr std::string_view record_name = "EmptyParams";
  static constexpr auto fields() { return std::tuple{}; }
};

// The params of "health": no fields either, the empty object.
struct HealthInput {
  static constexpr std::string_view record_name = "HealthInput";
  static constexpr auto fields() { return std::tuple{}; }
};

struct EmbedInput {
  std::vector<std::string> texts;
  static constexpr std::string_view record_name = "EmbedInput";
  static constexpr auto fields() { return std::tuple{rec::field("texts", &EmbedInput::texts)}; }
};

struct SearchInput {
  std::string query;
  std::optional<std::int64_t> top_k;
  std::optional<std::string> namespace_;
  std::optional<bool> use_reranker;
  std::optional<std::map<std::string, std::string>> filters;
  static constexpr std::string_view record_name = "SearchInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("query", &SearchInput::query),
                      rec::field("top_k", &SearchInput::top_k),
                      rec::field("namespace", &SearchInput::namespace_),
                      rec::field("use_reranker", &SearchInput::use_reranker),
                      rec::field("filters", &SearchInput::filters)};
  }
};

struct RerankInput {
  std::string query;
  JsonValues docs;
  std::optional<std::int64_t> top_k;
  static constexpr std::string_view record_name = "RerankInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("query", &RerankInput::query),
                      rec::field("docs", &RerankInput::docs),
                      rec::field("top_k", &RerankInput::top_k)};
  }
};

struct IndexAddInput {
  JsonValues docs;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "IndexAddInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("docs", &IndexAddInput::docs),
                      rec::field("namespace", &IndexAddInput::namespace_)};
  }
};

struct IndexDeleteInput {
  std::string id;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "IndexDeleteInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("id", &IndexDeleteInput::id),
                      rec::field("namespace", &IndexDeleteInput::namespace_)};
  }
};

// Also the params of "index.clear" and "index.count".
struct StatsInput {
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "StatsInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("namespace", &StatsInput::namespace_)};
  }
};

// Also the params of "namespace.delete".
struct NamespaceCreateInput {
  std::string name;
  static constexpr std::string_view record_name = "NamespaceCreateInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("name", &NamespaceCreateInput::name)};
  }
};

struct CorpusLoadInput {
  std::optional<std::int64_t> count;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "CorpusLoadInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &CorpusLoadInput::count),
                      rec::field("namespace", &CorpusLoadInput::namespace_)};
  }
};

struct CorpusBenchmarkInput {
  // Left out when unset, written as null when set to null, else the list.
  std::optional<std::optional<JsonValues>> queries;
  std::optional<std::int64_t> top_k;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "CorpusBenchmarkInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("queries", &CorpusBenchmarkInput::queries),
                      rec::field("top_k", &CorpusBenchmarkInput::top_k),
                      rec::field("namespace", &CorpusBenchmarkInput::namespace_)};
  }
};

// ---- results ---------------------------------------------------------------------------------

struct EmbedOutput {
  std::optional<std::int64_t> dimensions;
  std::optional<LazyValues> embeddings;
  std::optional<std::string> precision;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "EmbedOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("dimensions", &EmbedOutput::dimensions),
                      rec::field("embeddings", &EmbedOutput::embeddings),
                      rec::field("precision", &EmbedOutput::precision)};
  }
};

struct SearchOutput {
  std::optional<LazyValues> hits;
  std::optional<std::string> namespace_;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "SearchOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("hits", &SearchOutput::hits),
                      rec::field("namespace", &SearchOutput::namespace_)};
  }
};

// The result of "rerank" is a bare JSON array, not an object.
using RerankOutput = LazyValues;

struct IndexAddOutput {
  std::optional<std::int64_t> added;
  std::optional<std::string> namespace_;
  std::optional<std::int64_t> total;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "IndexAddOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("added", &IndexAddOutput::added),
                      rec::field("namespace", &IndexAddOutput::namespace_),
                      rec::field("total", &IndexAddOutput::total)};
  }
};

struct IndexDeleteOutput {
  std::optional<bool> deleted;
  std::optional<std::string> id;
  std::optional<std::string> namespace_;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "IndexDeleteOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("deleted", &IndexDeleteOutput::deleted),
                      rec::field("id", &IndexDeleteOutput::id),
                      rec::field("namespace", &IndexDeleteOutput::namespace_)};
  }
};

struct IndexClearOutput {
  std::optional<bool> cleared;
  std::optional<std::string> namespace_;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "IndexClearOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("cleared", &IndexClearOutput::cleared),
                      rec::field("namespace", &IndexClearOutput::namespace_)};
  }
};

struct IndexCountOutput {
  std::optional<std::int64_t> count;
  std::optional<std::string> namespace_;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "IndexCountOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &IndexCountOutput::count),
                      rec::field("namespace", &IndexCountOutput::namespace_)};
  }
};

struct NamespaceCreateOutput {
  std::optional<bool> created;
  std::optional<std::string> name;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "NamespaceCreateOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("created", &NamespaceCreateOutput::created),
                      rec::field("name", &NamespaceCreateOutput::name)};
  }
};

struct NamespaceDeleteOutput {
  std::optional<bool> deleted;
  std::optional<std::int64_t> docs_removed;
  std::optional<std::string> name;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "NamespaceDeleteOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("deleted", &NamespaceDeleteOutput::deleted),
                      rec::field("docs_removed", &NamespaceDeleteOutput::docs_removed),
                      rec::field("name", &NamespaceDeleteOutput::name)};
  }
};

struct NamespaceListOutput {
  std::optional<LazyValues> namespaces;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "NamespaceListOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("namespaces", &NamespaceListOutput::namespaces)};
  }
};

struct StatsOutput {
  std::optional<LazyValue> config;
  std::optional<LazyValue> documents;
  std::optional<LazyValue> memory;
  std::optional<std::string> namespace_;
  std::optional<LazyValue> storage;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "StatsOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("config", &StatsOutput::config),
                      rec::field("documents", &StatsOutput::documents),
                      rec::field("memory", &StatsOutput::memory),
                      rec::field("namespace", &StatsOutput::namespace_),
                      rec::field("storage", &StatsOutput::storage)};
  }
};

struct HealthOutput {
  std::optional<std::int64_t> doc_count;
  std::optional<bool> models_loaded;
  std::optional<bool> reranker_available;
  std::optional<std::string> status;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "HealthOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("doc_count", &HealthOutput::doc_count),
                      rec::field("models_loaded", &HealthOutput::models_loaded),
                      rec::field("reranker_available", &HealthOutput::reranker_available),
                      rec::field("status", &HealthOutput::status)};
  }
};

struct CorpusDownloadOutput {
  std::optional<std::int64_t> count;
  std::optional<std::string> db_path;
  std::optional<std::string> status;
  std::optional<LazyValue> timing;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "CorpusDownloadOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &CorpusDownloadOutput::count),
                      rec::field("db_path", &CorpusDownloadOutput::db_path),
                      rec::field("status", &CorpusDownloadOutput::status),
                      rec::field("timing", &CorpusDownloadOutput::timing)};
  }
};

struct CorpusStatsOutput {
  std::optional<std::int64_t> count;
  std::optional<std::string> db_path;
  std::optional<std::int64_t> size_bytes;
  std::optional<double> size_mb;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "CorpusStatsOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &CorpusStatsOutput::count),
                      rec::field("db_path", &CorpusStatsOutput::db_path),
                      rec::field("size_bytes", &CorpusStatsOutput::size_bytes),
                      rec::field("size_mb", &CorpusStatsOutput::size_mb)};
  }
};

struct CorpusLoadOutput {
  std::optional<std::int64_t> corpus_total;
  std::optional<std::int64_t> loaded;
  std::optional<std::string> namespace_;
  std::optional<LazyValue> performance;
  std::optional<std::int64_t> quality_level;
  std::optional<LazyValue> timing;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "CorpusLoadOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("corpus_total", &CorpusLoadOutput::corpus_total),
                      rec::field("loaded", &CorpusLoadOutput::loaded),
                      rec::field("namespace", &CorpusLoadOutput::namespace_),
                      rec::field("performance", &CorpusLoadOutput::performance),
                      rec::field("quality_level", &CorpusLoadOutput::quality_level),
                      rec::field("timing", &CorpusLoadOutput::timing)};
  }
};

struct CorpusBenchmarkOutput {
  std::optional<double> avg_embed_us;
  std::optional<double> avg_search_us;
  std::optional<double> avg_total_us;
  std::optional<std::string> namespace_;
  std::optional<std::int64_t> quality_level;
  std::optional<std::int64_t> queries;
  std::optional<LazyValues> results;
  std::optional<std::int64_t> top_k;
  LazyValue raw;  // the whole result, as sent
  static constexpr std::string_view record_name = "CorpusBenchmarkOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("avg_embed_us", &CorpusBenchmarkOutput::avg_embed_us),
                      rec::field("avg_search_us", &CorpusBenchmarkOutput::avg_search_us),
                      rec::field("avg_total_us", &CorpusBenchmarkOutput::avg_total_us),
                      rec::field("namespace", &CorpusBenchmarkOutput::namespace_),
                      rec::field("quality_level", &CorpusBenchmarkOutput::quality_level),
                      rec::field("queries", &CorpusBenchmarkOutput::queries),
                      rec::field("results", &CorpusBenchmarkOutput::results),
                      rec::field("top_k", &CorpusBenchmarkOutput::top_k)};
  }
};

}  // namespace vexa_embedder_sdk

namespace openrpc::json {

// A result record read as any record is, then given the text it was read from, which it shares
// with the reader's owner as a kept value does.
template <vexa_embedder_sdk::KeepsRaw T>
struct Codec<T> {
  static void write(std::string& out, const T& v) { write_record(out, v); }
  static T read(Reader& r) {
    r.peek();
    const std::size_t start = r.offset();
    T out = read_record<T>(r);
    out.raw = Codec<LazyValue>::keep(r, r.text().substr(start, r.offset() - start));
    return out;
  }
};

}  // namespace openrpc::json
