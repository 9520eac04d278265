#pragma once
// Serves one RpcDispatcher as POST /rpc.

#include <standins/common/http_server.hpp>
#include <standins/common/rpc_dispatcher.hpp>

namespace standins {

// The dispatcher must outlive the handler.
HttpHandler rpc_http_handler(const RpcDispatcher& dispatcher);

}  // namespace standins
