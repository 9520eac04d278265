#pragma once
// Where the sockets of the vexa services lie, and the two ways their paths are put together.
// The rules differ on purpose: a service's own socket directory falls back to "/root" and its
// sockets are joined by plain concatenation, while the process manager's socket falls back to
// "/tmp" and is joined component by component.
//
// Header-only and free of every library, so that a program that links none of them (the man
// page generator) writes the default paths from these same names and rules. The rules read
// from an environment are in socket_discovery.hpp.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vexa_proc_sdk {

// The variables that place the sockets.
inline constexpr char kSocketDirVariable[] = "VEXA_SOCKET_DIR";
inline constexpr char kHomeVariable[] = "HOME";
inline constexpr char kProcSocketVariable[] = "VEXA_PROC_SOCKET";

// The socket directory inside the home directory.
inline constexpr std::string_view kSocketsUnderHome = "vexa/var/sockets";
// The home directory when HOME is unset: for the services' sockets, for the process manager's.
inline constexpr std::string_view kServiceHomeFallback = "/root";
inline constexpr std::string_view kProcHomeFallback = "/tmp";
// The process manager's folder in the socket directory, and the file of a JSON-RPC socket.
inline constexpr std::string_view kProcSocketFolder = "vexa_proc";
inline constexpr std::string_view kRpcSocketFile = "rpc.sock";

// Path-component joining: one "/" between the two sides unless the left side is empty or
// already ends with one.
inline std::string join_path(std::string_view left, std::string_view right) {
  std::string out(left);
  if (!out.empty() && out.back() != '/') out += '/';
  out += right;
  return out;
}

// The directory of the services' sockets: `socket_dir` (VEXA_SOCKET_DIR) as given; else `home`
// (HOME) followed by "/vexa/var/sockets"; else "/root/vexa/var/sockets". Each value is nullopt
// when its variable is unset or not UTF-8.
inline std::string service_socket_dir(std::optional<std::string> socket_dir,
                                      std::optional<std::string> home) {
  if (socket_dir) return std::move(*socket_dir);
  std::string dir = std::move(home).value_or(std::string(kServiceHomeFallback));
  dir += '/';
  dir += kSocketsUnderHome;
  return dir;
}

// "{socket_dir}/{service}/{file}" by plain concatenation: the "/" is always inserted, so
// "/s/" gives "/s//vexa_embedder/rpc.sock" and "" gives "/vexa_embedder/rpc.sock".
inline std::string service_socket(std::string_view socket_dir, std::string_view service,
                                  std::string_view file) {
  std::string out(socket_dir);
  out += '/';
  out += service;
  out += '/';
  out += file;
  return out;
}

// The process manager's socket, first match wins: `proc_socket` (VEXA_PROC_SOCKET) unchanged;
// `socket_dir` (VEXA_SOCKET_DIR) / vexa_proc / rpc.sock; (`home` (HOME), else /tmp) /
// vexa/var/sockets / vexa_proc / rpc.sock, all joined component by component.
inline std::string proc_socket_path(std::optional<std::string> proc_socket,
                                    std::optional<std::string> socket_dir,
                                    std::optional<std::string> home) {
  if (proc_socket) return std::move(*proc_socket);
  const std::string dir =
      socket_dir ? std::move(*socket_dir)
                 : join_path(home ? *home : std::string(kProcHomeFallback), kSocketsUnderHome);
  return join_path(join_path(dir, kProcSocketFolder), kRpcSocketFile);
}

}  // namespace vexa_proc_sdk
