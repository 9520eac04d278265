#pragma once
// The typed client of the embedding service: one operation per service method. Each sends one
// JSON-RPC call with its arguments exactly as given (no checks, no defaults) and returns the
// decoded result; failures are the transport's OpenRpcError, unchanged.

#include <openrpc/transport/open_rpc_transport.hpp>
#include <vexa_embedder_sdk/lib/records.hpp>

#include <boost/asio/awaitable.hpp>

#include <utility>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa_embedder_sdk {

class VexaEmbedderClient {
 public:
  template <class T>
  using Task = boost::asio::awaitable<T>;
  using Namespace = std::optional<std::string>;

  // Proves that the socket accepts a connection and wraps a transport for it; `limit` bounds
  // every call and the proof.
  static Task<VexaEmbedderClient> connect_socket(std::string socket_path, openrpc::CallLimit limit);
  // Without a time limit.
  static Task<VexaEmbedderClient> connect_socket(std::string socket_path) {
    return connect_socket(std::move(socket_path), openrpc::CallLimit{});
  }

  Task<EmbedOutput> embed(std::vector<std::string> texts);
  Task<SearchOutput> search(std::string query, std::optional<std::int64_t> top_k,
                            Namespace namespace_, std::optional<bool> use_reranker,
                            std::optional<std::map<std::string, std::string>> filters);
  Task<RerankOutput> rerank(std::string query, JsonValues docs, std::optional<std::int64_t> top_k);
  Task<IndexAddOutput> index_add(JsonValues docs, Namespace namespace_);
  Task<IndexDeleteOutput> index_delete(std::string id, Namespace namespace_);
  Task<IndexClearOutput> index_clear(Namespace namespace_);
  Task<IndexCountOutput> index_count(Namespace namespace_);
  Task<NamespaceCreateOutput> namespace_create(std::string name);
  Task<NamespaceDeleteOutput> namespace_delete(std::string name);
  Task<NamespaceListOutput> namespace_list();
  Task<StatsOutput> stats(Namespace namespace_);
  Task<HealthOutput> health();
  Task<CorpusDownloadOutput> corpus_download();
  Task<CorpusStatsOutput> corpus_stats();
  Task<CorpusLoadOutput> corpus_load(std::optional<std::int64_t> count, Namespace namespace_);
  Task<CorpusBenchmarkOutput> corpus_benchmark(std::optional<std::optional<JsonValues>> queries,
                                               std::optional<std::int64_t> top_k,
                                               Namespace namespace_);

  openrpc::OpenRpcTransport& transport() { return transport_; }

 private:
  explicit VexaEmbedderClient(openrpc::OpenRpcTransport transport)
      : transport_(std::move(transport)) {}
  openrpc::OpenRpcTransport transport_;
};

}  // namespace vexa_embedder_sdk
