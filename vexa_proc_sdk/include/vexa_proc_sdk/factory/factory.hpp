#pragma once
// The operations the lifecycle commands are made of: register a definition, restart a service
// and wait until it runs, stop a service and wait until it has exited. Each throws Error on
// failure and writes its progress lines to the sink it is given. Arguments are taken by value,
// so an operation may be stored or spawned before it is awaited.

#include <vexa_proc_sdk/builders/service_build_result.hpp>
#include <vexa_proc_sdk/factory/progress.hpp>
#include <vexa_proc_sdk/openrpc_client/client.hpp>

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace vexa_proc_sdk {

// How stop_service ended: the service was found stopped, or it was stopped now.
enum class StopOutcome { AlreadyStopped, Stopped };

class VexaProcFactory {
 public:
  // The clock of the wait deadlines; monotonic, replaceable in tests.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kPollInterval{500};

  explicit VexaProcFactory(VexaProcRPCAPIClient client, Clock clock = steady_now());

  VexaProcRPCAPIClient& client() { return client_; }

  // Sends every action, in order, then the service. Stops at the first rejected call.
  boost::asio::awaitable<void> register_service_def(std::string name,
                                                    ServiceBuildResult definition);
  // Registers the definition, restarts the service and waits until it runs. Returns the status
  // that showed it running (its pid, where the process manager tells it).
  boost::asio::awaitable<ServiceStatusOutput> restart_service(std::string name,
                                                              ServiceBuildResult definition,
                                                              std::uint64_t timeout_secs,
                                                              ProgressSink out);
  // Stops the service unless it is already stopped, then waits until it has exited.
  boost::asio::awaitable<StopOutcome> stop_service(std::string name, std::uint64_t timeout_secs,
                                                   ProgressSink out);
  // Polls the status at once and then every kPollInterval until the service runs; returns that
  // status.
  boost::asio::awaitable<ServiceStatusOutput> wait_running(std::string name,
                                                           std::uint64_t timeout_secs,
                                                           ProgressSink out);
  // Polls the status at once and then every kPollInterval until the service has exited; returns
  // that status.
  boost::asio::awaitable<ServiceStatusOutput> wait_exited(std::string name,
                                                          std::uint64_t timeout_secs,
                                                          ProgressSink out);

 private:
  // What one wait is waiting for, and what it says on success, failure and expiry.
  struct WaitGoal;

  static Clock steady_now() {
    return [] { return std::chrono::steady_clock::now(); };
  }
  std::chrono::steady_clock::time_point deadline_after(std::uint64_t timeout_secs) const;
  boost::asio::awaitable<ServiceStatusOutput> wait_until(std::string name,
                                                         std::uint64_t timeout_secs, WaitGoal goal,
                                                         ProgressSink out);
  boost::asio::awaitable<ServiceStatusOutput> poll_status(std::string name);
  boost::asio::awaitable<void> pause();

  VexaProcRPCAPIClient client_;
  Clock clock_;
};

}  // namespace vexa_proc_sdk
