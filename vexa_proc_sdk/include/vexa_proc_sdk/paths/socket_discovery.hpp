#pragma once
// The socket rules of socket_paths.hpp read from an environment. A variable that is not valid
// UTF-8 counts as unset.

#include <vexa_proc_sdk/paths/environment.hpp>

#include <string>

namespace vexa_proc_sdk {

// The process manager's socket: VEXA_PROC_SOCKET, else VEXA_SOCKET_DIR/vexa_proc/rpc.sock,
// else (HOME, else /tmp)/vexa/var/sockets/vexa_proc/rpc.sock.
std::string discover_socket_path(const EnvLookup& env);

// The services' socket directory: VEXA_SOCKET_DIR, else (HOME, else /root)/vexa/var/sockets.
std::string service_socket_dir(const EnvLookup& env);

}  // namespace vexa_proc_sdk
