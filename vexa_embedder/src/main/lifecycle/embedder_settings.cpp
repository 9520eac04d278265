/*
 * Reads the socket directory and the daemon's port through one environment lookup into one value.
 */
#include "embedder_settings.hpp"

#include <vexa_proc_sdk/paths/socket_discovery.hpp>

namespace vexa_cli {

EmbedderSettings embedder_settings(const vexa_proc_sdk::EnvLookup& env) {
  return EmbedderSettings{vexa_proc_sdk::service_socket_dir(env), embedderd_port(env)};
}

}  // namespace vexa_cli
