#include "transport/open_rpc_transport.hpp"

namespace openrpc {

boost::asio::awaitable<OpenRpcTransport> OpenRpcTransport::unix_socket(std::string socket_path) {
  co_await probe_unix_socket(socket_path);
  co_return OpenRpcTransport(std::move(socket_path));
}

}  // namespace openrpc
