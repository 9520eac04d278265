#pragma once
// The vexa_embedder service as the process manager is told about it: where its programs and
// sockets lie, which port its daemon listens on, and its definition with three actions.

#include "builders/service_build_result.hpp"
#include "factory/environment.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_cli {

inline constexpr std::string_view kServiceName = "vexa_embedder";
inline constexpr std::uint16_t kDefaultEmbedderdPort = 8092;

struct EmbedderSettings {
  std::string socket_dir;  // the service's sockets lie in {socket_dir}/vexa_embedder/
  std::uint16_t port = kDefaultEmbedderdPort;
};

// An unsigned 16-bit decimal number: an optional "+", then digits only, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

// VEXA_SOCKET_DIR as given; else HOME followed by "/vexa/var/sockets"; else
// "/root/vexa/var/sockets". Values that are not UTF-8 count as unset.
std::string service_socket_dir(const vexa_proc_sdk::EnvLookup& env);

// VEXA_EMBEDDERD_PORT when it is a port number, else 8092.
std::uint16_t embedderd_port(const vexa_proc_sdk::EnvLookup& env);

EmbedderSettings embedder_settings(const vexa_proc_sdk::EnvLookup& env);

// The directory part of a path: "/a/b" for "/a/b/c", "/" for "/c", none for "/" or "".
std::optional<std::string> parent_directory(std::string_view path);

// The directory holding the running executable. Throws LifecycleError.
std::string executable_directory();

// The service with its actions vexa_embedderd, vexa_embedder_server and vexa_embedder_ui,
// whose programs lie in `program_dir`.
vexa_proc_sdk::ServiceBuildResult embedder_service_definition(std::string_view program_dir,
                                                              const EmbedderSettings& settings);

}  // namespace vexa_cli
