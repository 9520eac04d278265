/*
 * Describes each params and result record as a plain struct that carries its own JSON mapping. The
 * static fields() returns a tuple pairing a JSON key with a pointer to the member that holds it,
 * and record_name gives the record a name, so generic code can walk a record without knowing its
 * type. A member left out of fields() is invisible to such code, so the two must be changed
 * together. Optional members can tell an absent value from an empty or zero one, and members held
 * as raw JSON values have their inner shape settled elsewhere. The result records list their keys
 * in alphabetical order.
 */
#pragma once
// Params and results of the embedding service's methods, as this server reads and writes them.
// Declared here, apart from the client's records, on purpose: a stand-in written from the
// protocol alone shows a key the client gets wrong instead of agreeing with it.

#include <openrpc/json/record.hpp>

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace standins {

namespace rec {
using openrpc::json::field;
using Value = boost::json::value;
using Values = std::vector<boost::json::value>;
}  // namespace rec

// ---- params --------------------------------------------------------------------------------

struct EmbedParams {
  // The texts are held in a vector, so their order is kept and a text that occurs twice stays in
  // twice.
  std::vector<std::string> texts;
  static constexpr std::string_view record_name = "EmbedInput";
  static constexpr auto fields() { return std::tuple{rec::field("texts", &EmbedParams::texts)}; }
};

// The record sets no defaults and no ranges: an optional left empty has to be given its meaning by
// the code that reads it.
struct SearchParams {
  std::string query;
  // Signed, so a negative number can be held here, while Namespace::search takes an unsigned
  // limit; the range has to be settled before converting.
  std::optional<std::int64_t> top_k;
  // The trailing underscore is needed because namespace is a C++ keyword; the JSON key in fields()
  // has none.
  std::optional<std::string> namespace_;
  std::optional<bool> use_reranker;
  // The same map type as Filters, so it can be handed to Namespace::search by pointer. An absent
  // map, passed as nullptr, and an empty one both let every document through.
  std::optional<std::map<std::string, std::string>> filters;
  static constexpr std::string_view record_name = "SearchInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("query", &SearchParams::query),
                      rec::field("top_k", &SearchParams::top_k),
                      rec::field("namespace", &SearchParams::namespace_),
                      rec::field("use_reranker", &SearchParams::use_reranker),
                      rec::field("filters", &SearchParams::filters)};
  }
};

struct RerankParams {
  std::string query;
  // Elements stay raw JSON, so this record does not say whether a document is a string or an
  // object; whoever reads them must check each one.
  rec::Values docs;
  std::optional<std::int64_t> top_k;
  static constexpr std::string_view record_name = "RerankInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("query", &RerankParams::query),
                      rec::field("docs", &RerankParams::docs),
                      rec::field("top_k", &RerankParams::top_k)};
  }
};

// As in RerankParams, the documents are raw JSON values, and their ids and texts have to be taken
// out before a Document can be built.
struct IndexAddParams {
  rec::Values docs;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "IndexAddInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("docs", &IndexAddParams::docs),
                      rec::field("namespace", &IndexAddParams::namespace_)};
  }
};

struct IndexDeleteParams {
  // Not optional, unlike the namespace: a deletion is always about one id, the key under which
  // Namespace stores the document.
  std::string id;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "IndexDeleteInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("id", &IndexDeleteParams::id),
                      rec::field("namespace", &IndexDeleteParams::namespace_)};
  }
};

// "stats", "index.count", "index.clear".
struct NamespaceParams {
  std::optional<std::string> namespace_;
  // One record serves three methods but can carry only one name, so "StatsInput" also stands for
  // the two index methods.
  static constexpr std::string_view record_name = "StatsInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("namespace", &NamespaceParams::namespace_)};
  }
};

// "namespace.create", "namespace.delete".
struct NameParams {
  std::string name;
  // Shared by creation and deletion, although the name mentions only creation.
  static constexpr std::string_view record_name = "NamespaceCreateInput";
  static constexpr auto fields() { return std::tuple{rec::field("name", &NameParams::name)}; }
};

// Both members are optional, so a record with neither set is a valid value and the reader has to
// supply the count and the namespace.
struct CorpusLoadParams {
  std::optional<std::int64_t> count;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "CorpusLoadInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &CorpusLoadParams::count),
                      rec::field("namespace", &CorpusLoadParams::namespace_)};
  }
};

struct CorpusBenchmarkParams {
  // Three states can be told apart here: no list, an empty list and a list with queries.
  std::optional<std::vector<std::string>> queries;
  std::optional<std::int64_t> top_k;
  std::optional<std::string> namespace_;
  static constexpr std::string_view record_name = "CorpusBenchmarkInput";
  static constexpr auto fields() {
    return std::tuple{rec::field("queries", &CorpusBenchmarkParams::queries),
                      rec::field("top_k", &CorpusBenchmarkParams::top_k),
                      rec::field("namespace", &CorpusBenchmarkParams::namespace_)};
  }
};

// ---- results -------------------------------------------------------------------------------

struct HealthResult {
  // The initialisers in the result records matter: without them a number or flag that is never
  // assigned would hold an indeterminate value.
  std::int64_t doc_count = 0;
  std::string model;
  bool models_loaded = true;
  // A count here, whereas the same key in NamespaceListResult holds a list.
  std::int64_t namespaces = 0;
  bool reranker_available = true;
  // This and the two flags start out as the healthy answer, so code reporting anything else must
  // overwrite them.
  std::string status = "ok";
  static constexpr std::string_view record_name = "HealthOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("doc_count", &HealthResult::doc_count),
                      rec::field("model", &HealthResult::model),
                      rec::field("models_loaded", &HealthResult::models_loaded),
                      rec::field("namespaces", &HealthResult::namespaces),
                      rec::field("reranker_available", &HealthResult::reranker_available),
                      rec::field("status", &HealthResult::status)};
  }
};

struct EmbedResult {
  // Nothing ties this number to the length of the vectors in embeddings; the code that fills the
  // record must keep them in step.
  std::int64_t dimensions = 0;
  rec::Values embeddings;
  std::string model;
  std::string precision;
  static constexpr std::string_view record_name = "EmbedOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("dimensions", &EmbedResult::dimensions),
                      rec::field("embeddings", &EmbedResult::embeddings),
                      rec::field("model", &EmbedResult::model),
                      rec::field("precision", &EmbedResult::precision)};
  }
};

struct SearchResult {
  rec::Values hits;
  // A plain string here but optional in SearchParams: when the caller names no namespace, the one
  // actually used has to be filled in, or this stays empty.
  std::string namespace_;
  static constexpr std::string_view record_name = "SearchOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("hits", &SearchResult::hits),
                      rec::field("namespace", &SearchResult::namespace_)};
  }
};

// The total may grow by less than the number of documents sent, because Namespace::put replaces a
// document whose id is already stored. Sending two documents with one id to an empty namespace
// leaves a total of 1.
struct IndexAddResult {
  std::int64_t added = 0;
  std::string namespace_;
  std::int64_t total = 0;
  static constexpr std::string_view record_name = "IndexAddOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("added", &IndexAddResult::added),
                      rec::field("namespace", &IndexAddResult::namespace_),
                      rec::field("total", &IndexAddResult::total)};
  }
};

struct IndexDeleteResult {
  // Starts as false, so success must be set explicitly; Namespace::remove returns exactly this
  // distinction, false for an unknown id.
  bool deleted = false;
  std::string id;
  std::string namespace_;
  static constexpr std::string_view record_name = "IndexDeleteOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("deleted", &IndexDeleteResult::deleted),
                      rec::field("id", &IndexDeleteResult::id),
                      rec::field("namespace", &IndexDeleteResult::namespace_)};
  }
};

struct IndexClearResult {
  // Starts as true, the opposite of the deleted flags, so a record that leaves it alone reports
  // success even when removed is 0.
  bool cleared = true;
  std::string namespace_;
  // Namespace::clear returns this number, taken before it empties the map.
  std::int64_t removed = 0;
  static constexpr std::string_view record_name = "IndexClearOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("cleared", &IndexClearResult::cleared),
                      rec::field("namespace", &IndexClearResult::namespace_),
                      rec::field("removed", &IndexClearResult::removed)};
  }
};

struct IndexCountResult {
  // Signed, while Namespace::size returns std::size_t, so filling it from there involves a
  // conversion.
  std::int64_t count = 0;
  std::string namespace_;
  static constexpr std::string_view record_name = "IndexCountOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &IndexCountResult::count),
                      rec::field("namespace", &IndexCountResult::namespace_)};
  }
};

struct NamespaceCreateResult {
  // DocumentStore::create returns false for a name that already exists, which fits this default.
  bool created = false;
  std::string name;
  static constexpr std::string_view record_name = "NamespaceCreateOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("created", &NamespaceCreateResult::created),
                      rec::field("name", &NamespaceCreateResult::name)};
  }
};

// Two members are needed to mirror DocumentStore::remove: a missing namespace is deleted false,
// while an existing but empty one is deleted true with docs_removed 0.
struct NamespaceDeleteResult {
  bool deleted = false;
  std::int64_t docs_removed = 0;
  std::string name;
  static constexpr std::string_view record_name = "NamespaceDeleteOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("deleted", &NamespaceDeleteResult::deleted),
                      rec::field("docs_removed", &NamespaceDeleteResult::docs_removed),
                      rec::field("name", &NamespaceDeleteResult::name)};
  }
};

struct NamespaceListResult {
  // Raw JSON values, so an entry may be more than a bare name; its shape is decided where the list
  // is built.
  rec::Values namespaces;
  static constexpr std::string_view record_name = "NamespaceListOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("namespaces", &NamespaceListResult::namespaces)};
  }
};

struct StatsResult {
  // Four of the five members are raw JSON and start as null, so a section that is never filled
  // stays null instead of becoming an empty object.
  rec::Value config;
  rec::Value documents;
  rec::Value memory;
  std::string namespace_;
  rec::Value storage;
  static constexpr std::string_view record_name = "StatsOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("config", &StatsResult::config),
                      rec::field("documents", &StatsResult::documents),
                      rec::field("memory", &StatsResult::memory),
                      rec::field("namespace", &StatsResult::namespace_),
                      rec::field("storage", &StatsResult::storage)};
  }
};

struct CorpusDownloadResult {
  std::int64_t count = 0;
  std::string db_path;
  std::string status;
  // Raw JSON starting as null, like the timing of CorpusLoadResult; this record fixes neither its
  // keys nor its units.
  rec::Value timing;
  static constexpr std::string_view record_name = "CorpusDownloadOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &CorpusDownloadResult::count),
                      rec::field("db_path", &CorpusDownloadResult::db_path),
                      rec::field("status", &CorpusDownloadResult::status),
                      rec::field("timing", &CorpusDownloadResult::timing)};
  }
};

struct CorpusStatsResult {
  std::int64_t count = 0;
  std::string db_path;
  std::int64_t size_bytes = 0;
  // Kept beside size_bytes as a separate value; the record does no conversion, so both must be set
  // from the same measurement.
  double size_mb = 0.0;
  static constexpr std::string_view record_name = "CorpusStatsOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("count", &CorpusStatsResult::count),
                      rec::field("db_path", &CorpusStatsResult::db_path),
                      rec::field("size_bytes", &CorpusStatsResult::size_bytes),
                      rec::field("size_mb", &CorpusStatsResult::size_mb)};
  }
};

struct CorpusLoadResult {
  // A separate figure from loaded; the record does not relate the two, so neither can be worked
  // out from the other here.
  std::int64_t corpus_total = 0;
  std::int64_t loaded = 0;
  std::string namespace_;
  rec::Value performance;
  // The same type as Namespace::quality_level, which is 1 for namespaces made by DocumentStore;
  // the 0 here only means that nothing has been assigned.
  std::int64_t quality_level = 0;
  rec::Value timing;
  static constexpr std::string_view record_name = "CorpusLoadOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("corpus_total", &CorpusLoadResult::corpus_total),
                      rec::field("loaded", &CorpusLoadResult::loaded),
                      rec::field("namespace", &CorpusLoadResult::namespace_),
                      rec::field("performance", &CorpusLoadResult::performance),
                      rec::field("quality_level", &CorpusLoadResult::quality_level),
                      rec::field("timing", &CorpusLoadResult::timing)};
  }
};

struct CorpusBenchmarkResult {
  // The averages are doubles, so dividing integer microsecond sums needs a conversion first: 7 / 2
  // in integers gives 3, not 3.5.
  double avg_embed_us = 0.0;
  double avg_search_us = 0.0;
  double avg_total_us = 0.0;
  std::string namespace_;
  std::int64_t quality_level = 0;
  // An integer here, although the same key in CorpusBenchmarkParams holds the list of query texts.
  std::int64_t queries = 0;
  rec::Values results;
  double top1_accuracy = 0.0;
  // Not optional as in the params, so the value actually used has to be written back when the
  // caller gave none.
  std::int64_t top_k = 0;
  static constexpr std::string_view record_name = "CorpusBenchmarkOutput";
  static constexpr auto fields() {
    return std::tuple{rec::field("avg_embed_us", &CorpusBenchmarkResult::avg_embed_us),
                      rec::field("avg_search_us", &CorpusBenchmarkResult::avg_search_us),
                      rec::field("avg_total_us", &CorpusBenchmarkResult::avg_total_us),
                      rec::field("namespace", &CorpusBenchmarkResult::namespace_),
                      rec::field("quality_level", &CorpusBenchmarkResult::quality_level),
                      rec::field("queries", &CorpusBenchmarkResult::queries),
                      rec::field("results", &CorpusBenchmarkResult::results),
                      rec::field("top1_accuracy", &CorpusBenchmarkResult::top1_accuracy),
                      rec::field("top_k", &CorpusBenchmarkResult::top_k)};
  }
};

}  // namespace standins
