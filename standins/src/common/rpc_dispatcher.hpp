#pragma once
// The server side of JSON-RPC 2.0: one request body in, one response body out. Methods take
// their params as a JSON value and return the compact JSON text of their result, or throw
// RpcFault.

#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>
#include "rpc_fault.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace standins {

class RpcDispatcher {
 public:
  using Method = std::function<boost::asio::awaitable<std::string>(boost::json::value)>;
  using SyncMethod = std::function<std::string(const boost::json::value&)>;

  void add(std::string name, Method method);
  void add_sync(std::string name, SyncMethod method);

  // Never throws: every fault becomes a JSON-RPC error response.
  boost::asio::awaitable<std::string> handle(std::string body) const;

 private:
  std::map<std::string, Method, std::less<>> methods_;
};

// Decodes params into the record P; a fault in them is an "Invalid params" refusal.
template <class P>
P read_params(const boost::json::value& params) {
  try {
    return openrpc::json::from_json<P>(openrpc::json::to_string(params));
  } catch (const openrpc::json::JsonError& e) {
    throw RpcFault::invalid_params(e.message());
  }
}

}  // namespace standins
