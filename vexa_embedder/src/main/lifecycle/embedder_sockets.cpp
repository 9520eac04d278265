/*
 * Builds the paths of the service's RPC and user interface sockets from a socket directory and the
 * service name.
 */
#include "main/lifecycle/embedder_sockets.hpp"

#include "main/lifecycle/service_name.hpp"

namespace vexa_cli {

std::string embedder_server_socket(std::string_view socket_dir) {
  return vexa_proc_sdk::service_socket(socket_dir, kServiceName, "rpc.sock");
}

std::string embedder_ui_socket(std::string_view socket_dir) {
  return vexa_proc_sdk::service_socket(socket_dir, kServiceName, "ui.sock");
}

}  // namespace vexa_cli
