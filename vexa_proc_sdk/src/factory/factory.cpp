#include <vexa_proc_sdk/factory/factory.hpp>

#include <vexa_proc_sdk/factory/error.hpp>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace vexa_proc_sdk {
namespace {

using boost::asio::awaitable;
using std::chrono::steady_clock;
using State = std::optional<std::string>;

// Compares exactly, case included. An absent state matches no word, so it counts neither as
// reached nor as failed and a wait goes on polling.
bool state_is(const State& state, std::initializer_list<std::string_view> words) {
  if (!state) return false;
  for (std::string_view word : words) {
    if (*state == word) return true;
  }
  return false;
}

bool is_running(const State& state) {
  return state_is(state, {"running", "ok"});
}
bool is_exited(const State& state) {
  return state_is(state, {"exited", "halted"});
}
bool is_failed(const State& state) {
  return state_is(state, {"failed", "error"});
}
// Registered but not running: nothing to stop, although a wait for an exit goes on.
bool is_stopped(const State& state) {
  return is_exited(state) || state_is(state, {"created"});
}

// Turns the failure of one process-manager call into the Error of the step that made it.
using WrapError = std::function<Error(const openrpc::OpenRpcError&)>;

// An awaitable starts only when it is awaited, so errors raised while the call runs surface inside
// this try block. Both parameters are taken by value to live in the coroutine frame across
// suspension. Exceptions other than OpenRpcError pass through unchanged.
template <class R>
awaitable<R> checked(awaitable<R> call, WrapError wrap) {
  try {
    co_return co_await std::move(call);
  } catch (const openrpc::OpenRpcError& e) {
    throw wrap(e);
  }
}

}  // namespace

// What separates one wait from another: the test for success, the line to report and the two
// errors. Plain function pointers suffice because the lambdas used capture nothing, and the goal
// can be copied freely.
struct VexaProcFactory::WaitGoal {
  bool (*reached)(const State& state);
  std::string (*reached_line)(std::string_view name, const ServiceStatusOutput& status);
  Error (*failed)(std::string_view name, std::string_view state);
  Error (*timed_out)(std::string_view name, std::uint64_t timeout_secs);
};

VexaProcFactory::VexaProcFactory(VexaProcRPCAPIClient client, Clock clock)
    : client_(std::move(client)), clock_(std::move(clock)) {}

steady_clock::time_point VexaProcFactory::deadline_after(std::uint64_t timeout_secs) const {
  const steady_clock::time_point now = clock_();
  // A limit too long for the clock never expires rather than overflowing.
  const auto room =
      std::chrono::duration_cast<std::chrono::seconds>(steady_clock::time_point::max() - now);
  // Comparing as unsigned before the cast also catches limits beyond the signed range. With 100
  // whole seconds of room, a limit of 99 is added to now, while 100 or more gives the maximum.
  if (timeout_secs >= static_cast<std::uint64_t>(room.count())) {
    return steady_clock::time_point::max();
  }
  return now + std::chrono::seconds(static_cast<std::int64_t>(timeout_secs));
}

awaitable<ServiceStatusOutput> VexaProcFactory::poll_status(std::string name) {
  awaitable<ServiceStatusOutput> call = client_.service_status(ServiceStatusInput{name, {}});
  WrapError wrap = [](const openrpc::OpenRpcError& e) { return Error::service_status_poll(e); };
  co_return co_await checked(std::move(call), std::move(wrap));
}

awaitable<void> VexaProcFactory::pause() {
  // The timer runs on the coroutine's own executor, and waiting suspends the coroutine instead of
  // blocking the thread.
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, kPollInterval);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

awaitable<void> VexaProcFactory::register_service_def(std::string name,
                                                      ServiceBuildResult definition) {
  // Actions go first because the service definition refers to them by name. Each is confirmed
  // before the next is sent.
  for (ActionSpec& action : definition.actions) {
    // The closure takes its own copy of the name, since the action is moved into the request below
    // and the error text may be needed after that.
    WrapError wrap = [action_name = action.name](const openrpc::OpenRpcError& e) {
      return Error::action_set(action_name, e);
    };
    awaitable<ActionSetOutput> call = client_.action_set(ActionSetInput{std::move(action), {}});
    co_await checked(std::move(call), std::move(wrap));
  }
  WrapError wrap = [name](const openrpc::OpenRpcError& e) { return Error::service_set(name, e); };
  awaitable<ServiceSetOutput> call =
      client_.service_set(ServiceSetInput{std::move(definition.config)});
  co_await checked(std::move(call), std::move(wrap));
}

awaitable<ServiceStatusOutput> VexaProcFactory::restart_service(std::string name,
                                                                ServiceBuildResult definition,
                                                                std::uint64_t timeout_secs,
                                                                ProgressSink out) {
  std::string register_name = name;
  co_await register_service_def(std::move(register_name), std::move(definition));
  WrapError wrap = [name](const openrpc::OpenRpcError& e) {
    return Error::service_restart(name, e);
  };
  awaitable<ServiceRestartOutput> call = client_.service_restart(ServiceRestartInput{name, {}});
  co_await checked(std::move(call), std::move(wrap));
  co_return co_await wait_running(std::move(name), timeout_secs, std::move(out));
}

awaitable<StopOutcome> VexaProcFactory::stop_service(std::string name, std::uint64_t timeout_secs,
                                                     ProgressSink out) {
  WrapError status_wrap = [name](const openrpc::OpenRpcError& e) {
    return Error::service_status(name, e);
  };
  awaitable<ServiceStatusOutput> status_call = client_.service_status(ServiceStatusInput{name, {}});
  const ServiceStatusOutput status =
      co_await checked(std::move(status_call), std::move(status_wrap));
  if (is_stopped(status.state)) {
    out(already_stopped_line(name));
    co_return StopOutcome::AlreadyStopped;
  }
  WrapError stop_wrap = [name](const openrpc::OpenRpcError& e) {
    return Error::service_stop(name, e);
  };
  awaitable<ServiceStopOutput> stop_call = client_.service_stop(ServiceStopInput{name, {}, {}});
  co_await checked(std::move(stop_call), std::move(stop_wrap));
  co_await wait_exited(std::move(name), timeout_secs, std::move(out));
  co_return StopOutcome::Stopped;
}

awaitable<ServiceStatusOutput> VexaProcFactory::wait_until(std::string name,
                                                           std::uint64_t timeout_secs,
                                                           WaitGoal goal, ProgressSink out) {
  const steady_clock::time_point deadline = deadline_after(timeout_secs);
  for (;;) {
    if (clock_() > deadline) throw goal.timed_out(name, timeout_secs);
    std::string poll_name = name;
    ServiceStatusOutput status = co_await poll_status(std::move(poll_name));
    if (goal.reached(status.state)) {
      out(goal.reached_line(name, status));
      co_return status;
    }
    if (is_failed(status.state)) throw goal.failed(name, *status.state);
    co_await pause();
  }
}

awaitable<ServiceStatusOutput> VexaProcFactory::wait_running(std::string name,
                                                             std::uint64_t timeout_secs,
                                                             ProgressSink out) {
  const WaitGoal goal{
      is_running,
      [](std::string_view n, const ServiceStatusOutput& s) { return started_line(n, s.pid); },
      Error::startup_failed,
      Error::startup_timeout,
  };
  co_return co_await wait_until(std::move(name), timeout_secs, goal, std::move(out));
}

awaitable<ServiceStatusOutput> VexaProcFactory::wait_exited(std::string name,
                                                            std::uint64_t timeout_secs,
                                                            ProgressSink out) {
  const WaitGoal goal{
      is_exited,
      [](std::string_view n, const ServiceStatusOutput&) { return stopped_line(n); },
      Error::stop_failed,
      Error::stop_timeout,
  };
  co_return co_await wait_until(std::move(name), timeout_secs, goal, std::move(out));
}

}  // namespace vexa_proc_sdk
