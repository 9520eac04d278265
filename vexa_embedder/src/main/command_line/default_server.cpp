// The default of --server: the embedding service's socket in this process's environment.

#include <vexa_embedder/main/command_line/cli.hpp>
#include <vexa_embedder/main/lifecycle/embedder_sockets.hpp>
#include <vexa_proc_sdk/paths/environment.hpp>
#include <vexa_proc_sdk/paths/socket_paths.hpp>

#include <cstdlib>
#include <string>

namespace vexa_cli {

// Takes both variables as arguments, so the path rule can be exercised without touching the
// environment.
std::string default_server_socket(const char* socket_dir, const char* home) {
  return embedder_server_socket(vexa_proc_sdk::service_socket_dir(
      vexa_proc_sdk::utf8_value(socket_dir), vexa_proc_sdk::utf8_value(home)));
}

const std::string& default_server() {
  // The static local is initialised once, on the first call: later changes to the environment go
  // unseen, and the returned reference stays valid until static destruction.
  static const std::string value = default_server_socket(
      std::getenv(vexa_proc_sdk::kSocketDirVariable), std::getenv(vexa_proc_sdk::kHomeVariable));
  return value;
}

}  // namespace vexa_cli
