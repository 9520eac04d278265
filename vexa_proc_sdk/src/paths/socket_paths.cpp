/*
 * Builds socket paths in two styles: join_path adds a slash only where one is needed, while the
 * service functions concatenate and keep doubled slashes.
 */
#include "paths/socket_paths.hpp"

#include <utility>

namespace vexa_proc_sdk {

std::string join_path(std::string_view left, std::string_view right) {
  std::string out(left);
  // "/run" and "/run/" joined with "x" both give "/run/x"; an empty left side gives the relative
  // "x".
  if (!out.empty() && out.back() != '/') out += '/';
  out += right;
  return out;
}

std::string service_socket_dir(std::optional<std::string> socket_dir,
                               std::optional<std::string> home) {
  if (socket_dir) return std::move(*socket_dir);
  // The slash is part of the literal, so a home of "/" gives "//vexa/var/sockets".
  return home.value_or("/root") + "/vexa/var/sockets";
}

std::string service_socket_dir(const EnvLookup& env) {
  return service_socket_dir(utf8_variable(env, "VEXA_SOCKET_DIR"), utf8_variable(env, "HOME"));
}

std::string service_socket(std::string_view socket_dir, std::string_view service,
                           std::string_view file) {
  std::string out(socket_dir);
  out += '/';
  out += service;
  out += '/';
  out += file;
  return out;
}

}  // namespace vexa_proc_sdk
