#pragma once
// Where the sockets of the services lie, and the two ways paths are put together here. The
// rules differ on purpose: a service's own socket directory falls back to "/root" and is joined
// by plain concatenation, while the process manager's socket (socket_discovery.hpp) falls back
// to "/tmp" and is joined component by component.

#include "factory/environment.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vexa_proc_sdk {

// Path-component joining: one "/" between the two sides unless the left side is empty or
// already ends with one.
std::string join_path(std::string_view left, std::string_view right);

// The directory of the services' sockets: `socket_dir` (VEXA_SOCKET_DIR) as given; else `home`
// (HOME) followed by "/vexa/var/sockets"; else "/root/vexa/var/sockets". Each value is nullopt
// when its variable is unset or not UTF-8.
std::string service_socket_dir(std::optional<std::string> socket_dir,
                               std::optional<std::string> home);
// The same rule read from an environment.
std::string service_socket_dir(const EnvLookup& env);

// "{socket_dir}/{service}/{file}" by plain concatenation: the "/" is always inserted, so
// "/s/" gives "/s//vexa_embedder/rpc.sock" and "" gives "/vexa_embedder/rpc.sock".
std::string service_socket(std::string_view socket_dir, std::string_view service,
                           std::string_view file);

}  // namespace vexa_proc_sdk
