#pragma once
// The service's two sockets inside the socket directory (see paths/socket_paths.hpp): the
// JSON-RPC server's, which is also the default of --server, and the user interface's.

#include "paths/socket_paths.hpp"

#include <string>
#include <string_view>

namespace vexa_cli {

using vexa_proc_sdk::service_socket_dir;

// "{socket_dir}/vexa_embedder/rpc.sock"
std::string embedder_server_socket(std::string_view socket_dir);
// "{socket_dir}/vexa_embedder/ui.sock"
std::string embedder_ui_socket(std::string_view socket_dir);

}  // namespace vexa_cli
