#pragma once
// The process manager's JSON-RPC methods over a Supervisor.

#include "../common/rpc_dispatcher.hpp"
#include "supervisor.hpp"

namespace standins {

// The supervisor must outlive the dispatcher's use.
void register_proc_methods(RpcDispatcher& dispatcher, Supervisor& supervisor);

}  // namespace standins
