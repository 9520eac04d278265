#include "lib/client.hpp"

#include <utility>

namespace vexa_embedder_sdk {

auto VexaEmbedderClient::connect_socket(std::string socket_path) -> Task<VexaEmbedderClient> {
  co_return VexaEmbedderClient(
      co_await openrpc::OpenRpcTransport::unix_socket(std::move(socket_path)));
}

auto VexaEmbedderClient::embed(std::vector<std::string> texts) -> Task<EmbedOutput> {
  co_return co_await transport_.call<EmbedOutput>("embed", EmbedInput{std::move(texts)});
}

auto VexaEmbedderClient::search(std::string query, std::optional<std::int64_t> top_k,
                                Namespace namespace_, std::optional<bool> use_reranker,
                                std::optional<std::map<std::string, std::string>> filters)
    -> Task<SearchOutput> {
  co_return co_await transport_.call<SearchOutput>(
      "search", SearchInput{std::move(query), top_k, std::move(namespace_), use_reranker,
                            std::move(filters)});
}

auto VexaEmbedderClient::rerank(std::string query, JsonValues docs,
                                std::optional<std::int64_t> top_k) -> Task<RerankOutput> {
  co_return co_await transport_.call<RerankOutput>(
      "rerank", RerankInput{std::move(query), std::move(docs), top_k});
}

auto VexaEmbedderClient::index_add(JsonValues docs, Namespace namespace_) -> Task<IndexAddOutput> {
  co_return co_await transport_.call<IndexAddOutput>(
      "index.add", IndexAddInput{std::move(docs), std::move(namespace_)});
}

auto VexaEmbedderClient::index_delete(std::string id, Namespace namespace_)
    -> Task<IndexDeleteOutput> {
  co_return co_await transport_.call<IndexDeleteOutput>(
      "index.delete", IndexDeleteInput{std::move(id), std::move(namespace_)});
}

auto VexaEmbedderClient::index_clear(Namespace namespace_) -> Task<IndexClearOutput> {
  co_return co_await transport_.call<IndexClearOutput>("index.clear",
                                                       StatsInput{std::move(namespace_)});
}

auto VexaEmbedderClient::index_count(Namespace namespace_) -> Task<IndexCountOutput> {
  co_return co_await transport_.call<IndexCountOutput>("index.count",
                                                       StatsInput{std::move(namespace_)});
}

auto VexaEmbedderClient::namespace_create(std::string name) -> Task<NamespaceCreateOutput> {
  co_return co_await transport_.call<NamespaceCreateOutput>("namespace.create",
                                                            NamespaceCreateInput{std::move(name)});
}

auto VexaEmbedderClient::namespace_delete(std::string name) -> Task<NamespaceDeleteOutput> {
  co_return co_await transport_.call<NamespaceDeleteOutput>("namespace.delete",
                                                            NamespaceCreateInput{std::move(name)});
}

auto VexaEmbedderClient::namespace_list() -> Task<NamespaceListOutput> {
  co_return co_await transport_.call<NamespaceListOutput>("namespace.list", HealthInput{});
}

auto VexaEmbedderClient::stats(Namespace namespace_) -> Task<StatsOutput> {
  co_return co_await transport_.call<StatsOutput>("stats", StatsInput{std::move(namespace_)});
}

auto VexaEmbedderClient::health() -> Task<HealthOutput> {
  co_return co_await transport_.call<HealthOutput>("health", HealthInput{});
}

auto VexaEmbedderClient::corpus_download() -> Task<CorpusDownloadOutput> {
  co_return co_await transport_.call<CorpusDownloadOutput>("corpus.download", HealthInput{});
}

auto VexaEmbedderClient::corpus_stats() -> Task<CorpusStatsOutput> {
  co_return co_await transport_.call<CorpusStatsOutput>("corpus.stats", HealthInput{});
}

auto VexaEmbedderClient::corpus_load(std::optional<std::int64_t> count, Namespace namespace_)
    -> Task<CorpusLoadOutput> {
  co_return co_await transport_.call<CorpusLoadOutput>(
      "corpus.load", CorpusLoadInput{count, std::move(namespace_)});
}

auto VexaEmbedderClient::corpus_benchmark(std::optional<std::optional<JsonValues>> queries,
                                          std::optional<std::int64_t> top_k, Namespace namespace_)
    -> Task<CorpusBenchmarkOutput> {
  co_return co_await transport_.call<CorpusBenchmarkOutput>(
      "corpus.benchmark", CorpusBenchmarkInput{std::move(queries), top_k, std::move(namespace_)});
}

}  // namespace vexa_embedder_sdk
