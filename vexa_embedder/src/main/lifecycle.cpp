#include "main/lifecycle.hpp"

#include <stdexcept>

namespace vexa_cli {

// Placeholder until the process-manager client lands.
boost::asio::awaitable<void> self_start(Output&) {
  throw std::runtime_error("not implemented");
  co_return;
}
boost::asio::awaitable<void> self_stop(Output&) {
  throw std::runtime_error("not implemented");
  co_return;
}

}  // namespace vexa_cli
