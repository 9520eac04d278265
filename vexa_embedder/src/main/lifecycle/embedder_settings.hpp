#pragma once
// What the environment decides about the service's definition.

#include <vexa_proc_sdk/paths/environment.hpp>
#include "embedderd_port.hpp"

#include <cstdint>
#include <string>

namespace vexa_cli {

struct EmbedderSettings {
  std::string socket_dir;  // the service's sockets lie in {socket_dir}/vexa_embedder/
  std::uint16_t port = kDefaultEmbedderdPort;
};

// The socket directory (VEXA_SOCKET_DIR, HOME) and the daemon's port (VEXA_EMBEDDERD_PORT).
EmbedderSettings embedder_settings(const vexa_proc_sdk::EnvLookup& env);

}  // namespace vexa_cli
