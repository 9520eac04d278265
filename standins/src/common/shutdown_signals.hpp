#pragma once
// Runs a callback on the io_context each time SIGTERM or SIGINT arrives (the first asks for a
// clean stop; a program may treat a second one as "hurry"). SIGPIPE is ignored so that a peer
// closing early is an error code, not the end of the process.

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <functional>

namespace standins {

class ShutdownSignals {
 public:
  ShutdownSignals(boost::asio::io_context& io, std::function<void(int)> on_signal);

 private:
  void arm();

  boost::asio::signal_set signals_;
  std::function<void(int)> on_signal_;
};

}  // namespace standins
