/*
 * Builds a transport only once a probe of its socket path has returned; a probe that throws leaves
 * none.
 */
#include <openrpc/transport/open_rpc_transport.hpp>

namespace openrpc {

boost::asio::awaitable<OpenRpcTransport> OpenRpcTransport::unix_socket(std::string socket_path,
                                                                       CallLimit limit) {
  // The probe consumes this copy; the original path goes into the transport.
  std::string probe_path = socket_path;
  co_await probe_unix_socket(std::move(probe_path));
  co_return OpenRpcTransport(std::move(socket_path), std::move(limit));
}

}  // namespace openrpc
