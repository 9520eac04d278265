#pragma once
// Serves one RpcDispatcher as POST /rpc.

#include "http_server.hpp"
#include "rpc_dispatcher.hpp"

namespace standins {

// The dispatcher must outlive the handler.
HttpHandler rpc_http_handler(const RpcDispatcher& dispatcher);

}  // namespace standins
