#pragma once
// The sixteen service and corpus commands. Each sends one request through the client, prints
// its answer through the printer (its text report, or the result's JSON) and returns; failures
// propagate as exceptions (OpenRpcError for calls, json::JsonError for a bad DOCS argument,
// std::system_error for I/O), the same in either form.

#include "../../main/printer.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vexa_embedder_sdk {
class VexaEmbedderClient;
}

namespace vexa_cli::commands {

using Client = vexa_embedder_sdk::VexaEmbedderClient;
using Namespace = std::optional<std::string>;
template <class T>
using Task = boost::asio::awaitable<T>;

Task<void> health(Client& client, Printer out);
Task<void> stats(Client& client, Printer out, Namespace ns);
Task<void> embed(Client& client, Printer out, std::string text);
Task<void> search(Client& client, Printer out, std::string query, std::int64_t top_k, Namespace ns);
Task<void> add(Client& client, Printer out, std::string id, std::string text, Namespace ns);
Task<void> remove(Client& client, Printer out, std::string id, Namespace ns);
Task<void> count(Client& client, Printer out, Namespace ns);
// Reads the confirmation from `input_fd` unless `force`.
Task<void> clear(Client& client, Printer out, bool force, Namespace ns, int input_fd);
Task<void> rerank(Client& client, Printer out, std::string query, std::string docs,
                  std::int64_t top_k);
Task<void> corpus_download(Client& client, Printer out);
Task<void> corpus_stats(Client& client, Printer out);
Task<void> corpus_load(Client& client, Printer out, std::int64_t count, Namespace ns);
Task<void> benchmark(Client& client, Printer out, std::int64_t top_k, Namespace ns);
Task<void> namespace_list(Client& client, Printer out);
Task<void> namespace_create(Client& client, Printer out, std::string name);
Task<void> namespace_delete(Client& client, Printer out, std::string name);

}  // namespace vexa_cli::commands
