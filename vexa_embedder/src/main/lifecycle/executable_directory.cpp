/*
 * Finds the running program's directory by reading the /proc/self/exe link and cutting the last
 * component off the path as text.
 */
#include "executable_directory.hpp"

#include <openrpc/util/os_error.hpp>
#include "lifecycle_error.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>

namespace vexa_cli {

std::optional<std::string> parent_directory(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  const std::size_t slash = path.rfind('/');
  // A bare name such as "c" has an empty parent, which is not the same as having none.
  if (slash == std::string_view::npos) return std::string();
  std::string_view parent = path.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  if (parent.empty()) return std::string("/");
  return std::string(parent);
}

std::string executable_directory() {
  std::string path(PATH_MAX, '\0');
  // readlink writes no terminator and returns the length, so the buffer must be cut to `n` before
  // the path is split.
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) throw LifecycleError::executable_path(openrpc::os_error_text(errno));
  path.resize(static_cast<std::size_t>(n));
  std::optional<std::string> dir = parent_directory(path);
  if (!dir) throw LifecycleError::binary_directory();
  return *dir;
}

}  // namespace vexa_cli
