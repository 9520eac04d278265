/*
 * Sends each typed request through the client's transport: a method moves its params into a call
 * under a fixed remote method name and gets the reply back as its output record. The records
 * supply the JSON keys, so the strings here name only the remote methods.
 */
#include <vexa_proc_sdk/openrpc_client/client.hpp>

namespace vexa_proc_sdk {

boost::asio::awaitable<VexaProcRPCAPIClient> VexaProcRPCAPIClient::connect_socket(
    std::string socket_path, openrpc::CallLimit limit) {
  openrpc::OpenRpcTransport transport =
      co_await openrpc::OpenRpcTransport::unix_socket(std::move(socket_path), std::move(limit));
  // A failed connection has already thrown by this point, so a caller does not receive a client
  // without an opened transport.
  co_return VexaProcRPCAPIClient(std::move(transport));
}

boost::asio::awaitable<ServiceSetOutput> VexaProcRPCAPIClient::service_set(ServiceSetInput params) {
  // The coroutine owns params but reaches the transport through this client, so the client must
  // stay alive until the await has finished. The same holds for the methods below.
  co_return co_await transport_.call<ServiceSetOutput>("service.set", std::move(params));
}

boost::asio::awaitable<ActionSetOutput> VexaProcRPCAPIClient::action_set(ActionSetInput params) {
  co_return co_await transport_.call<ActionSetOutput>("action.set", std::move(params));
}

boost::asio::awaitable<ServiceRestartOutput> VexaProcRPCAPIClient::service_restart(
    ServiceRestartInput params) {
  co_return co_await transport_.call<ServiceRestartOutput>("service.restart", std::move(params));
}

boost::asio::awaitable<ServiceStopOutput> VexaProcRPCAPIClient::service_stop(
    ServiceStopInput params) {
  co_return co_await transport_.call<ServiceStopOutput>("service.stop", std::move(params));
}

boost::asio::awaitable<ServiceStatusOutput> VexaProcRPCAPIClient::service_status(
    ServiceStatusInput params) {
  co_return co_await transport_.call<ServiceStatusOutput>("service.status", std::move(params));
}

}  // namespace vexa_proc_sdk
