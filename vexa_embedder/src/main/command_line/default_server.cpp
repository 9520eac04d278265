// The default of --server: the embedding service's socket in this process's environment.

#include "main/command_line/cli.hpp"
#include "main/lifecycle/embedder_service.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace vexa_cli {

std::string default_server_socket(const char* socket_dir, const char* home) {
  const vexa_proc_sdk::EnvLookup env = [&](const std::string& name) -> std::optional<std::string> {
    const char* value = name == "VEXA_SOCKET_DIR" ? socket_dir : name == "HOME" ? home : nullptr;
    if (!value) return std::nullopt;
    return std::string(value);
  };
  return service_socket_dir(env) + "/vexa_embedder/rpc.sock";
}

const std::string& default_server() {
  static const std::string value =
      default_server_socket(std::getenv("VEXA_SOCKET_DIR"), std::getenv("HOME"));
  return value;
}

}  // namespace vexa_cli
