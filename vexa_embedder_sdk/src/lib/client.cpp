#include "lib/client.hpp"

namespace vexa_embedder_sdk {

boost::asio::awaitable<VexaEmbedderClient> VexaEmbedderClient::connect_socket(
    std::string socket_path) {
  co_return VexaEmbedderClient(co_await openrpc::OpenRpcTransport::unix_socket(std::move(socket_path)));
}

}  // namespace vexa_embedder_sdk
