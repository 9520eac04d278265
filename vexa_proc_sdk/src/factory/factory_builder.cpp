/*
 * Turns an environment lookup and a call limit into a connected factory: the socket path is
 * discovered first, then the client is opened on it, and a factory is returned only once that has
 * succeeded.
 */
#include <vexa_proc_sdk/factory/factory_builder.hpp>

#include <vexa_proc_sdk/factory/error.hpp>
#include <vexa_proc_sdk/paths/socket_discovery.hpp>

#include <optional>
#include <string>
#include <utility>

namespace vexa_proc_sdk {

VexaProcFactoryBuilder VexaProcFactoryBuilder::environment(EnvLookup env) && {
  env_ = std::move(env);
  return std::move(*this);
}

VexaProcFactoryBuilder VexaProcFactoryBuilder::call_limit(openrpc::CallLimit limit) && {
  limit_ = std::move(limit);
  return std::move(*this);
}

boost::asio::awaitable<VexaProcFactory> VexaProcFactoryBuilder::connect() const {
  const std::string path = discover_socket_path(env_);
  // The client has no default constructor, so an optional holds it until the try block has
  // succeeded.
  std::optional<VexaProcRPCAPIClient> client;
  try {
    // Copies are moved into the call, because the catch block still needs the path and a const
    // builder must keep its limit.
    std::string socket = path;
    openrpc::CallLimit limit = limit_;
    client.emplace(
        co_await VexaProcRPCAPIClient::connect_socket(std::move(socket), std::move(limit)));
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::connect_default_socket(path, e);
  }
  co_return VexaProcFactory(std::move(*client));
}

boost::asio::awaitable<VexaProcFactory> vexa_proc_factory(openrpc::CallLimit limit) {
  // The named builder lives in this coroutine's frame, so it outlasts the suspended connect() that
  // refers to it.
  const VexaProcFactoryBuilder builder = VexaProcFactoryBuilder().call_limit(std::move(limit));
  co_return co_await builder.connect();
}

}  // namespace vexa_proc_sdk
