#pragma once
// Configuration of a factory before connecting. The default configuration finds the process
// manager's socket from this process's environment (see socket_discovery.hpp).

#include "factory/environment.hpp"
#include "factory/factory.hpp"

#include <boost/asio/awaitable.hpp>

namespace vexa_proc_sdk {

class VexaProcFactoryBuilder {
 public:
  VexaProcFactoryBuilder() = default;

  // The environment the socket is discovered from.
  VexaProcFactoryBuilder environment(EnvLookup env) &&;
  // The clock of the wait deadlines.
  VexaProcFactoryBuilder clock(VexaProcFactory::Clock clock) &&;

  // Discovers the socket and connects to it. Throws Error
  // ("failed to connect to default socket {path}: {error}").
  boost::asio::awaitable<VexaProcFactory> connect() const;

 private:
  EnvLookup env_ = process_environment();
  VexaProcFactory::Clock clock_ = [] { return std::chrono::steady_clock::now(); };
};

// A factory in the default configuration, connected.
boost::asio::awaitable<VexaProcFactory> vexa_proc_factory();

}  // namespace vexa_proc_sdk
