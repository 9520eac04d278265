#pragma once
// Configuration of a factory before connecting. The default configuration finds the process
// manager's socket from this process's environment (see paths/socket_discovery.hpp).

#include <openrpc/transport/call_limit.hpp>
#include <vexa_proc_sdk/factory/factory.hpp>
#include <vexa_proc_sdk/paths/environment.hpp>

#include <boost/asio/awaitable.hpp>

namespace vexa_proc_sdk {

class VexaProcFactoryBuilder {
 public:
  VexaProcFactoryBuilder() = default;

  // The environment the socket is discovered from.
  VexaProcFactoryBuilder environment(EnvLookup env) &&;
  // The time limit of every call, the connection included (none by default).
  VexaProcFactoryBuilder call_limit(openrpc::CallLimit limit) &&;

  // Discovers the socket and connects to it. Throws Error
  // ("failed to connect to default socket {path}: {error}").
  boost::asio::awaitable<VexaProcFactory> connect() const;

 private:
  EnvLookup env_ = process_environment();
  openrpc::CallLimit limit_;
};

// A factory in the default configuration, with `limit` on every call, connected.
boost::asio::awaitable<VexaProcFactory> vexa_proc_factory(openrpc::CallLimit limit);
// Without a time limit.
inline boost::asio::awaitable<VexaProcFactory> vexa_proc_factory() {
  return vexa_proc_factory(openrpc::CallLimit{});
}

}  // namespace vexa_proc_sdk
