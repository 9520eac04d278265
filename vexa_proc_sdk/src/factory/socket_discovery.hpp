#pragma once
// Where the process manager's socket is looked for, first match wins:
//   VEXA_PROC_SOCKET, unchanged;
//   VEXA_SOCKET_DIR / vexa_proc / rpc.sock;
//   (HOME, else /tmp) / vexa/var/sockets / vexa_proc / rpc.sock.
// A variable that is not valid UTF-8 counts as unset.

#include "factory/environment.hpp"
#include "paths/socket_paths.hpp"

#include <string>

namespace vexa_proc_sdk {

std::string discover_socket_path(const EnvLookup& env);

}  // namespace vexa_proc_sdk
