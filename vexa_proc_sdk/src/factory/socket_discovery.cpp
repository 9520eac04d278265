/*
 * Resolves the process manager's socket path by trying the variables in turn and returning at the
 * first one that is set.
 */
#include "factory/socket_discovery.hpp"

#include <optional>

namespace vexa_proc_sdk {

std::string discover_socket_path(const EnvLookup& env) {
  if (std::optional<std::string> socket = utf8_variable(env, "VEXA_PROC_SOCKET")) return *socket;
  if (std::optional<std::string> dir = utf8_variable(env, "VEXA_SOCKET_DIR")) {
    return join_path(join_path(*dir, "vexa_proc"), "rpc.sock");
  }
  // With HOME=/home/u the result is /home/u/vexa/var/sockets/vexa_proc/rpc.sock.
  const std::string base = utf8_variable(env, "HOME").value_or("/tmp");
  return join_path(join_path(join_path(base, "vexa/var/sockets"), "vexa_proc"), "rpc.sock");
}

}  // namespace vexa_proc_sdk
