#pragma once
// Starting a supervised program and the probes of its health checks.

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standins {

struct SpawnRequest {
  std::vector<std::string> argv;           // argv[0] is the program path, run as given
  std::map<std::string, std::string> env;  // added to (and overriding) this process's own
  std::optional<std::string> dir;          // working directory
  std::string log_path;                    // stdout and stderr, appended
};

// Starts the program in its own process group with standard input from /dev/null. The child
// gets SIGTERM should this process die first. Throws std::runtime_error when the log cannot be
// opened or the program cannot be executed (the child's exec error is reported back).
pid_t spawn_process(const SpawnRequest& request);

// "SIGTERM", "TERM" or a number; nothing for an unknown name.
std::optional<int> signal_number(std::string_view name);

// True when something accepts a connection there.
bool unix_socket_accepts(const std::string& path);
bool loopback_port_accepts(std::uint16_t port);

}  // namespace standins
