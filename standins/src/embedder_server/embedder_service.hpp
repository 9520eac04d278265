#pragma once
// The embedding service's methods over an in-memory document store, a local embedder and the
// bundled trivia corpus.

#include "../common/rpc_dispatcher.hpp"
#include "document_store.hpp"
#include "hashed_embedder.hpp"
#include "reranker.hpp"
#include "trivia_corpus.hpp"

#include <boost/json/value.hpp>

#include <string>

namespace standins {

class EmbedderService {
 public:
  // The benchmark runs at most this many corpus questions unless it is given its own.
  static constexpr std::size_t kBenchmarkQueries = 25;

  EmbedderService(std::string corpus_source, std::string corpus_db)
      : corpus_(std::move(corpus_source), std::move(corpus_db)) {}

  // The service must outlive the dispatcher's use.
  void register_methods(RpcDispatcher& dispatcher);

  std::string health(const boost::json::value& params);
  std::string stats(const boost::json::value& params);
  std::string embed(const boost::json::value& params);
  std::string search(const boost::json::value& params);
  std::string rerank(const boost::json::value& params);
  std::string index_add(const boost::json::value& params);
  std::string index_delete(const boost::json::value& params);
  std::string index_count(const boost::json::value& params);
  std::string index_clear(const boost::json::value& params);
  std::string namespace_list(const boost::json::value& params);
  std::string namespace_create(const boost::json::value& params);
  std::string namespace_delete(const boost::json::value& params);
  std::string corpus_download(const boost::json::value& params);
  std::string corpus_stats(const boost::json::value& params);
  std::string corpus_load(const boost::json::value& params);
  std::string corpus_benchmark(const boost::json::value& params);

 private:
  // The named namespace (the default one when absent); a missing one is refused.
  Namespace& existing(const std::optional<std::string>& name);
  // The named namespace, created when missing; a malformed name is refused.
  Namespace& obtain(const std::optional<std::string>& name);

  HashedEmbedder embedder_;
  Reranker reranker_{embedder_};
  DocumentStore store_;
  TriviaCorpus corpus_;
};

}  // namespace standins
