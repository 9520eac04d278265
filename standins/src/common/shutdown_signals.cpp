/*
 * Waits for one signal at a time on the io_context and re-arms itself after the callback returns.
 */
#include "shutdown_signals.hpp"

#include <csignal>

namespace standins {

ShutdownSignals::ShutdownSignals(boost::asio::io_context& io, std::function<void(int)> on_signal)
    : signals_(io, SIGTERM, SIGINT), on_signal_(std::move(on_signal)) {
  std::signal(SIGPIPE, SIG_IGN);
  arm();
}

void ShutdownSignals::arm() {
  signals_.async_wait([this](const boost::system::error_code& ec, int number) {
    // Destroying signals_ cancels the wait, so leave before touching `this`.
    if (ec) return;
    on_signal_(number);
    arm();
  });
}

}  // namespace standins
