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

  // Discovers the socket and connects to it. Throws Error
  // ("failed to connect to default socket {path}: {error}").
  boost::asio::awaitable<VexaProcFactory> connect() const;

 private:
  EnvLookup env_ = process_environment();
};

// A factory in the default configuration, connected.
boost::asio::awaitable<VexaProcFactory> vexa_proc_factory();

}  // namespace vexa_proc_sdk
