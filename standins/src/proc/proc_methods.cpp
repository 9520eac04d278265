#include "proc_methods.hpp"

#include "proc_records.hpp"

#include <string>
#include <utility>

namespace standins {

// Each handler captures the supervisor by reference, and no state is kept here between calls.
void register_proc_methods(RpcDispatcher& dispatcher, Supervisor& supervisor) {
  using boost::asio::awaitable;
  using boost::json::value;
  using openrpc::json::to_json;

  dispatcher.add_sync("action.set", [&supervisor](const value& params) {
    supervisor.set_action(read_params<ActionSetParams>(params).spec);
    return to_json(OkResult{});
  });
  dispatcher.add_sync("service.set", [&supervisor](const value& params) {
    supervisor.set_service(read_params<ServiceSetParams>(params).config);
    return to_json(OkResult{});
  });
  dispatcher.add_sync("service.status", [&supervisor](const value& params) {
    return to_json(supervisor.status(read_params<ServiceNameParams>(params).name));
  });
  // params is taken by value, so it lives in the coroutine frame and stays valid across the
  // co_await.
  dispatcher.add("service.restart", [&supervisor](value params) -> awaitable<std::string> {
    ServiceNameParams p = read_params<ServiceNameParams>(params);
    RestartResult result;
    result.job_id = co_await supervisor.restart(std::move(p.name));
    co_return to_json(result);
  });
  dispatcher.add("service.stop", [&supervisor](value params) -> awaitable<std::string> {
    ServiceNameParams p = read_params<ServiceNameParams>(params);
    StopResult result;
    // The count is of processes that were alive when the call came in, not of those that have
    // ended by the time of the reply.
    result.cancelled = co_await supervisor.stop(std::move(p.name));
    co_return to_json(result);
  });
}

}  // namespace standins
