#include "factory/factory.hpp"

#include "factory/error.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <initializer_list>
#include <optional>
#include <string>

// Call arguments are built as named locals before each co_await: GCC 12 destroys some
// temporaries of a co_await expression twice.

namespace vexa_proc_sdk {
namespace {

using std::chrono::steady_clock;

bool state_is(const std::optional<std::string>& state,
              std::initializer_list<std::string_view> words) {
  if (!state) return false;
  for (std::string_view word : words) {
    if (*state == word) return true;
  }
  return false;
}

bool is_running(const std::optional<std::string>& state) {
  return state_is(state, {"running", "ok"});
}
bool is_exited(const std::optional<std::string>& state) {
  return state_is(state, {"exited", "halted"});
}
bool is_failed(const std::optional<std::string>& state) {
  return state_is(state, {"failed", "error"});
}
// Registered but not running: nothing to stop, although a wait for an exit goes on.
bool is_stopped(const std::optional<std::string>& state) {
  return is_exited(state) || state_is(state, {"created"});
}

}  // namespace

VexaProcFactory::VexaProcFactory(VexaProcRPCAPIClient client, Clock clock)
    : client_(std::move(client)), clock_(std::move(clock)) {}

steady_clock::time_point VexaProcFactory::deadline_after(std::uint64_t timeout_secs) const {
  const steady_clock::time_point now = clock_();
  // A limit too long for the clock never expires rather than overflowing.
  const auto room =
      std::chrono::duration_cast<std::chrono::seconds>(steady_clock::time_point::max() - now);
  if (timeout_secs >= static_cast<std::uint64_t>(room.count())) {
    return steady_clock::time_point::max();
  }
  return now + std::chrono::seconds(static_cast<std::int64_t>(timeout_secs));
}

boost::asio::awaitable<ServiceStatusOutput> VexaProcFactory::poll_status(std::string_view name) {
  try {
    ServiceStatusInput params{std::string(name), {}};
    co_return co_await client_.service_status(std::move(params));
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::service_status_poll(e);
  }
}

boost::asio::awaitable<void> VexaProcFactory::pause() {
  boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor, kPollInterval);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

boost::asio::awaitable<void> VexaProcFactory::set_action(const ActionSpec& action) {
  try {
    ActionSetInput params{action, {}};
    co_await client_.action_set(std::move(params));
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::action_set(action.name, e);
  }
}
boost::asio::awaitable<void> VexaProcFactory::set_service(std::string_view name,
                                                          const ServiceConfig& config) {
  try {
    ServiceSetInput params{config};
    co_await client_.service_set(std::move(params));
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::service_set(name, e);
  }
}

boost::asio::awaitable<void> VexaProcFactory::register_service_def(
    std::string_view name, const ServiceBuildResult& definition) {
  for (const ActionSpec& action : definition.actions) co_await set_action(action);
  co_await set_service(name, definition.config);
}

boost::asio::awaitable<void> VexaProcFactory::restart_service(std::string_view name,
                                                              const ServiceBuildResult& definition,
                                                              std::uint64_t timeout_secs,
                                                              const ProgressSink& out) {
  co_await register_service_def(name, definition);
  try {
    ServiceRestartInput params{std::string(name), {}};
    co_await client_.service_restart(std::move(params));
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::service_restart(name, e);
  }
  co_await wait_running(name, timeout_secs, out);
}

boost::asio::awaitable<void> VexaProcFactory::stop_service(std::string_view name,
                                                           std::uint64_t timeout_secs,
                                                           const ProgressSink& out) {
  std::optional<std::string> state;
  try {
    ServiceStatusInput params{std::string(name), {}};
    ServiceStatusOutput status = co_await client_.service_status(std::move(params));
    state = std::move(status.state);
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::service_status(name, e);
  }
  if (is_stopped(state)) {
    out(already_stopped_line(name));
    co_return;
  }
  try {
    ServiceStopInput params{std::string(name), {}, {}};
    co_await client_.service_stop(std::move(params));
  } catch (const openrpc::OpenRpcError& e) {
    throw Error::service_stop(name, e);
  }
  co_await wait_exited(name, timeout_secs, out);
}

boost::asio::awaitable<void> VexaProcFactory::wait_running(std::string_view name,
                                                           std::uint64_t timeout_secs,
                                                           const ProgressSink& out) {
  const steady_clock::time_point deadline = deadline_after(timeout_secs);
  for (;;) {
    if (clock_() > deadline) throw Error::startup_timeout(name, timeout_secs);
    const ServiceStatusOutput status = co_await poll_status(name);
    if (is_running(status.state)) {
      out(started_line(name, status.pid));
      co_return;
    }
    if (is_failed(status.state)) throw Error::startup_failed(name, *status.state);
    co_await pause();
  }
}

boost::asio::awaitable<void> VexaProcFactory::wait_exited(std::string_view name,
                                                          std::uint64_t timeout_secs,
                                                          const ProgressSink& out) {
  const steady_clock::time_point deadline = deadline_after(timeout_secs);
  for (;;) {
    if (clock_() > deadline) throw Error::stop_timeout(name, timeout_secs);
    const ServiceStatusOutput status = co_await poll_status(name);
    if (is_exited(status.state)) {
      out(stopped_line(name));
      co_return;
    }
    if (is_failed(status.state)) throw Error::stop_failed(name, *status.state);
    co_await pause();
  }
}

}  // namespace vexa_proc_sdk
