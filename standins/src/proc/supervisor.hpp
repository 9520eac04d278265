#pragma once
// The process manager's state: action and service definitions, the processes it started, and
// the start and stop jobs that move a service between the states "created", "starting",
// "running", "stopping", "exited" and "failed".

#include "proc_records.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standins {

class Supervisor {
 public:
  // How long service.restart and service.stop wait for their job before answering; the job
  // goes on after that and service.status follows it.
  static constexpr std::chrono::milliseconds kAnswerGrace{1500};
  static constexpr std::chrono::milliseconds kPollInterval{20};
  static constexpr std::chrono::milliseconds kDefaultStopTimeout{10000};
  static constexpr std::chrono::milliseconds kDefaultStartTimeout{30000};

  Supervisor(boost::asio::io_context& io, std::string log_dir);

  void set_action(ActionDefinition action);
  // Refuses a service that names an action not set before.
  void set_service(const ServiceConfigDefinition& config);

  // Each throws RpcFault (not found) for an unknown service.
  boost::asio::awaitable<std::int64_t> restart(std::string name);
  // Returns how many running processes were told to stop.
  boost::asio::awaitable<std::int64_t> stop(std::string name);
  StatusResult status(const std::string& name) const;

  // Stops every service; used at shutdown.
  boost::asio::awaitable<void> stop_all();
  // Sends SIGKILL to every process still running.
  void kill_all();

 private:
  struct Process {
    std::string action;
    pid_t pid = 0;
    bool exited = false;
    std::optional<int> wait_status;
  };
  struct Service {
    std::string name;
    std::string context;
    std::vector<std::string> actions;
    std::string state = "created";
    std::optional<std::string> last_error;
    std::int64_t starts = 0;
    std::optional<std::int64_t> run_id;
    std::vector<Process> processes;  // of the current run, in action order
    std::uint64_t generation = 0;    // bumped by every restart and stop; stale jobs give up
    bool stopping = false;
  };

  Service& find(const std::string& name);
  const Service& find(const std::string& name) const;

  boost::asio::awaitable<void> restart_job(std::string name, std::uint64_t generation);
  boost::asio::awaitable<void> stop_job(std::string name, std::uint64_t generation);
  boost::asio::awaitable<void> stop_processes(Service& service);
  bool healthy(const Service& service) const;
  bool all_exited(const Service& service) const;

  void watch_children();
  void reap();
  void on_exit(pid_t pid, int wait_status);

  boost::asio::awaitable<void> sleep(std::chrono::milliseconds duration);
  // Waits until `done` holds or `limit` has passed.
  template <class Pred>
  boost::asio::awaitable<void> wait_for(Pred done, std::chrono::milliseconds limit);

  boost::asio::io_context& io_;
  std::string log_dir_;
  boost::asio::signal_set child_signals_;
  std::map<std::string, ActionDefinition> actions_;
  std::map<std::string, Service> services_;
  std::int64_t next_job_ = 1;
  std::int64_t next_run_ = 1;
};

}  // namespace standins
