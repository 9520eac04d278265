#pragma once
// The time limit on one call of a transport: connecting, sending and reading the whole response
// must end within it. A zero duration is no limit at all, and the call waits as long as the
// peer takes.

#include <chrono>
#include <string>

namespace openrpc {

struct CallLimit {
  std::chrono::nanoseconds duration{0};
  // The limit as the Timeout message shows it, e.g. "2s" or "0.5s".
  std::string shown;

  bool bounded() const { return duration.count() > 0; }
};

}  // namespace openrpc
