#pragma once
// The service's two sockets inside the socket directory (see paths/socket_paths.hpp): the
// JSON-RPC server's, which is also the default of --server, and the user interface's.
// Header-only, as the man page generator writes the default socket from these too.

#include <vexa_embedder/main/lifecycle/service_name.hpp>
#include <vexa_proc_sdk/paths/socket_discovery.hpp>
#include <vexa_proc_sdk/paths/socket_paths.hpp>

#include <string>
#include <string_view>

namespace vexa_cli {

using vexa_proc_sdk::service_socket_dir;

// "{socket_dir}/vexa_embedder/rpc.sock"
inline std::string embedder_server_socket(std::string_view socket_dir) {
  return vexa_proc_sdk::service_socket(socket_dir, kServiceName, vexa_proc_sdk::kRpcSocketFile);
}

// "{socket_dir}/vexa_embedder/ui.sock"
inline std::string embedder_ui_socket(std::string_view socket_dir) {
  return vexa_proc_sdk::service_socket(socket_dir, kServiceName, "ui.sock");
}

}  // namespace vexa_cli
