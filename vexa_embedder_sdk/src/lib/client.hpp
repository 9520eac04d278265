#pragma once
// The typed client of the embedding service: one operation per service method.

#include "transport/open_rpc_transport.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace vexa_embedder_sdk {

class VexaEmbedderClient {
 public:
  // Proves that the socket accepts a connection and wraps a transport for it.
  static boost::asio::awaitable<VexaEmbedderClient> connect_socket(std::string socket_path);

  openrpc::OpenRpcTransport& transport() { return transport_; }

 private:
  explicit VexaEmbedderClient(openrpc::OpenRpcTransport transport)
      : transport_(std::move(transport)) {}
  openrpc::OpenRpcTransport transport_;
};

}  // namespace vexa_embedder_sdk
