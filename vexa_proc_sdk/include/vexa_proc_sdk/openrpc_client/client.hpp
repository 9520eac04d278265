#pragma once
// The typed client of the process manager: one call per method, each one JSON-RPC request.
// Errors are the transport's OpenRpcError, unchanged; a result whose `ok` is false is still a
// successful call.

#include <openrpc/transport/open_rpc_transport.hpp>
#include <vexa_proc_sdk/openrpc_client/records.hpp>

#include <boost/asio/awaitable.hpp>

#include <string>
#include <utility>

namespace vexa_proc_sdk {

class VexaProcRPCAPIClient {
 public:
  // Proves that the socket accepts a connection and keeps its path. Throws OpenRpcError. Every
  // call, and the proof, is bounded by `limit`.
  static boost::asio::awaitable<VexaProcRPCAPIClient> connect_socket(std::string socket_path,
                                                                     openrpc::CallLimit limit);
  // Without a time limit.
  static boost::asio::awaitable<VexaProcRPCAPIClient> connect_socket(std::string socket_path) {
    return connect_socket(std::move(socket_path), openrpc::CallLimit{});
  }

  boost::asio::awaitable<ServiceSetOutput> service_set(ServiceSetInput params);
  boost::asio::awaitable<ActionSetOutput> action_set(ActionSetInput params);
  boost::asio::awaitable<ServiceRestartOutput> service_restart(ServiceRestartInput params);
  boost::asio::awaitable<ServiceStopOutput> service_stop(ServiceStopInput params);
  boost::asio::awaitable<ServiceStatusOutput> service_status(ServiceStatusInput params);

  const std::string& socket_path() const { return transport_.socket_path(); }

 private:
  explicit VexaProcRPCAPIClient(openrpc::OpenRpcTransport transport)
      : transport_(std::move(transport)) {}

  openrpc::OpenRpcTransport transport_;
};

}  // namespace vexa_proc_sdk
