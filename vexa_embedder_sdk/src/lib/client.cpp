/*
 * Turns each client operation into one awaited transport call. An operation moves its arguments
 * into a params record and passes it to transport_.call with the wire method name; the template
 * argument picks the type the answer is decoded into. The client keeps no state besides
 * transport_, so request ids and errors come from there. connect_socket has to run first, because
 * the constructor is private.
 */
#include <vexa_embedder_sdk/lib/client.hpp>

#include <utility>

namespace vexa_embedder_sdk {

// Arguments are taken by value here and in the operations below, so the coroutine frame owns them
// while it is suspended and a caller's temporary may end earlier.
auto VexaEmbedderClient::connect_socket(std::string socket_path, openrpc::CallLimit limit)
    -> Task<VexaEmbedderClient> {
  // If this await throws, the exception leaves the coroutine before any client is constructed.
  openrpc::OpenRpcTransport transport =
      co_await openrpc::OpenRpcTransport::unix_socket(std::move(socket_path), std::move(limit));
  co_return VexaEmbedderClient(std::move(transport));
}

auto VexaEmbedderClient::embed(std::vector<std::string> texts) -> Task<EmbedOutput> {
  EmbedInput params{std::move(texts)};
  co_return co_await transport_.call<EmbedOutput>("embed", std::move(params));
}

auto VexaEmbedderClient::search(std::string query, std::optional<std::int64_t> top_k,
                                Namespace namespace_, std::optional<bool> use_reranker,
                                std::optional<std::map<std::string, std::string>> filters)
    -> Task<SearchOutput> {
  // The braces fill SearchInput by position, so this order must follow its member order; the same
  // holds for the other records with several members.
  SearchInput params{std::move(query), top_k, std::move(namespace_), use_reranker,
                     std::move(filters)};
  co_return co_await transport_.call<SearchOutput>("search", std::move(params));
}

// The decoded result is the JSON array itself, so an answer such as {"results":[]} fails decoding.
auto VexaEmbedderClient::rerank(std::string query, JsonValues docs,
                                std::optional<std::int64_t> top_k) -> Task<RerankOutput> {
  RerankInput params{std::move(query), std::move(docs), top_k};
  co_return co_await transport_.call<RerankOutput>("rerank", std::move(params));
}

auto VexaEmbedderClient::index_add(JsonValues docs, Namespace namespace_) -> Task<IndexAddOutput> {
  IndexAddInput params{std::move(docs), std::move(namespace_)};
  co_return co_await transport_.call<IndexAddOutput>("index.add", std::move(params));
}

auto VexaEmbedderClient::index_delete(std::string id, Namespace namespace_)
    -> Task<IndexDeleteOutput> {
  IndexDeleteInput params{std::move(id), std::move(namespace_)};
  co_return co_await transport_.call<IndexDeleteOutput>("index.delete", std::move(params));
}

// With no namespace the params are {}; no default name is put in.
auto VexaEmbedderClient::index_clear(Namespace namespace_) -> Task<IndexClearOutput> {
  StatsInput params{std::move(namespace_)};
  co_return co_await transport_.call<IndexClearOutput>("index.clear", std::move(params));
}

auto VexaEmbedderClient::index_count(Namespace namespace_) -> Task<IndexCountOutput> {
  StatsInput params{std::move(namespace_)};
  co_return co_await transport_.call<IndexCountOutput>("index.count", std::move(params));
}

auto VexaEmbedderClient::namespace_create(std::string name) -> Task<NamespaceCreateOutput> {
  NamespaceCreateInput params{std::move(name)};
  co_return co_await transport_.call<NamespaceCreateOutput>("namespace.create", std::move(params));
}

// Shares its params record with namespace_create, so a change to that record alters both requests.
auto VexaEmbedderClient::namespace_delete(std::string name) -> Task<NamespaceDeleteOutput> {
  NamespaceCreateInput params{std::move(name)};
  co_return co_await transport_.call<NamespaceDeleteOutput>("namespace.delete", std::move(params));
}

// The call still needs a params record, and this one is written as {}.
auto VexaEmbedderClient::namespace_list() -> Task<NamespaceListOutput> {
  EmptyParams params{};
  co_return co_await transport_.call<NamespaceListOutput>("namespace.list", std::move(params));
}

auto VexaEmbedderClient::stats(Namespace namespace_) -> Task<StatsOutput> {
  StatsInput params{std::move(namespace_)};
  co_return co_await transport_.call<StatsOutput>("stats", std::move(params));
}

auto VexaEmbedderClient::health() -> Task<HealthOutput> {
  HealthInput params{};
  co_return co_await transport_.call<HealthOutput>("health", std::move(params));
}

auto VexaEmbedderClient::corpus_download() -> Task<CorpusDownloadOutput> {
  EmptyParams params{};
  co_return co_await transport_.call<CorpusDownloadOutput>("corpus.download", std::move(params));
}

auto VexaEmbedderClient::corpus_stats() -> Task<CorpusStatsOutput> {
  EmptyParams params{};
  co_return co_await transport_.call<CorpusStatsOutput>("corpus.stats", std::move(params));
}

// Zero and negative counts go out as given: -5 with no namespace becomes {"count":-5}.
auto VexaEmbedderClient::corpus_load(std::optional<std::int64_t> count, Namespace namespace_)
    -> Task<CorpusLoadOutput> {
  CorpusLoadInput params{count, std::move(namespace_)};
  co_return co_await transport_.call<CorpusLoadOutput>("corpus.load", std::move(params));
}

// A plain std::nullopt for queries leaves the key out; to send null, pass an empty
// std::optional<JsonValues>, which sets the outer optional and leaves the inner one empty.
auto VexaEmbedderClient::corpus_benchmark(std::optional<std::optional<JsonValues>> queries,
                                          std::optional<std::int64_t> top_k, Namespace namespace_)
    -> Task<CorpusBenchmarkOutput> {
  CorpusBenchmarkInput params{std::move(queries), top_k, std::move(namespace_)};
  co_return co_await transport_.call<CorpusBenchmarkOutput>("corpus.benchmark", std::move(params));
}

}  // namespace vexa_embedder_sdk
