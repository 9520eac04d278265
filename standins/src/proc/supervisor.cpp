#include "supervisor.hpp"

#include "../common/rpc_fault.hpp"
#include "child_process.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>

#include <sys/wait.h>
#include <algorithm>
#include <csignal>
#include <stdexcept>

namespace standins {
namespace {

using Clock = std::chrono::steady_clock;

// Decodes the status word from waitpid, for example "exited with status 127" or "killed by signal
// 9".
std::string describe_exit(int wait_status) {
  if (WIFEXITED(wait_status))
    return "exited with status " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) return "killed by signal " + std::to_string(WTERMSIG(wait_status));
  return "ended";
}

// Throws for an unknown interpreter. set_action relies on this to refuse a bad definition early,
// and restart_job uses the result as argv.
std::vector<std::string> command_line(const ActionDefinition& action) {
  const std::string interpreter = action.interpreter.value_or("exec");
  if (interpreter == "exec") return {action.script};
  if (interpreter == "sh" || interpreter == "bash") {
    return {"/bin/" + interpreter, "-c", action.script};
  }
  throw std::runtime_error("interpreter '" + interpreter +
                           "' is not supported (use exec, sh or bash)");
}

std::chrono::milliseconds stop_timeout(const ActionDefinition& action) {
  // Zero passes this test and is used as given; only an absent or negative value takes the
  // default.
  if (action.stop_timeout_ms && *action.stop_timeout_ms >= 0) {
    return std::chrono::milliseconds(*action.stop_timeout_ms);
  }
  return Supervisor::kDefaultStopTimeout;
}

}  // namespace

// SIGCHLD is registered in the initializer list, before any child can be started, so no exit goes
// unnoticed.
Supervisor::Supervisor(boost::asio::io_context& io, std::string log_dir)
    : io_(io), log_dir_(std::move(log_dir)), child_signals_(io, SIGCHLD) {
  watch_children();
}

void Supervisor::watch_children() {
  child_signals_.async_wait([this](const boost::system::error_code& ec, int) {
    // An error here means that the wait was cancelled, so it is not armed again.
    if (ec) return;
    reap();
    // async_wait delivers one signal only and has to be renewed each time.
    watch_children();
  });
}

// Several children that end close together may raise a single SIGCHLD, so the loop collects until
// nothing is left.
void Supervisor::reap() {
  for (;;) {
    int wait_status = 0;
    // Takes any child of this process, including one whose exec failed and which no service lists.
    // WNOHANG keeps the event loop from blocking.
    const pid_t pid = ::waitpid(-1, &wait_status, WNOHANG);
    if (pid <= 0) return;
    on_exit(pid, wait_status);
  }
}

void Supervisor::on_exit(pid_t pid, int wait_status) {
  for (auto& [name, service] : services_) {
    for (Process& process : service.processes) {
      // An entry already marked as exited is skipped, because the system may have given its pid to
      // a newer process.
      if (process.pid != pid || process.exited) continue;
      process.exited = true;
      process.wait_status = wait_status;
      // An exit that nobody asked for is a failure of the service.
      if (!service.stopping && (service.state == "starting" || service.state == "running")) {
        service.state = "failed";
        service.last_error = "action " + process.action + " " + describe_exit(wait_status);
      }
      return;
    }
  }
}

// Everything that can be checked is checked before the table changes, so a refused definition
// leaves the previous one in place.
void Supervisor::set_action(ActionDefinition action) {
  if (action.name.empty()) throw RpcFault::invalid_params("spec.name must not be empty");
  if (action.script.empty()) throw RpcFault::invalid_params("spec.script must not be empty");
  if (action.stop_signal && !signal_number(*action.stop_signal)) {
    throw RpcFault::invalid_params("unknown stop_signal " + *action.stop_signal);
  }
  try {
    // Called only for its exception; the result is not needed here.
    command_line(action);
  } catch (const std::runtime_error& e) {
    throw RpcFault::invalid_params(e.what());
  }
  // The key gets its own copy, since action, and its name with it, is moved away on the next line.
  std::string name = action.name;
  actions_.insert_or_assign(std::move(name), std::move(action));
}

void Supervisor::set_service(const ServiceConfigDefinition& config) {
  const ServiceDefinition& spec = config.service;
  if (spec.name.empty()) throw RpcFault::invalid_params("service.name must not be empty");
  const std::vector<std::string> actions = spec.actions.value_or(std::vector<std::string>{});
  // Checked before the service entry is created or changed. It also lets the jobs look actions up
  // with at() without expecting a miss.
  for (const auto& action : actions) {
    if (!actions_.count(action)) throw RpcFault::not_found("Action not found: " + action);
  }
  // Creates the entry or reuses the existing one. Processes that are already running stay as they
  // are, and the new action list takes effect at the next restart.
  Service& service = services_[spec.name];
  service.name = spec.name;
  service.context = config.context_name;
  service.actions = actions;
}

// Callers keep the returned reference across co_await, so entries must not be removed from
// services_ while a job runs.
Supervisor::Service& Supervisor::find(const std::string& name) {
  const auto it = services_.find(name);
  if (it == services_.end()) throw RpcFault::not_found("Service not found: " + name);
  return it->second;
}

const Supervisor::Service& Supervisor::find(const std::string& name) const {
  const auto it = services_.find(name);
  if (it == services_.end()) throw RpcFault::not_found("Service not found: " + name);
  return it->second;
}

boost::asio::awaitable<void> Supervisor::sleep(std::chrono::milliseconds duration) {
  // The timer lives in the coroutine frame and therefore lasts until the wait is over.
  boost::asio::steady_timer timer(io_, duration);
  co_await timer.async_wait(boost::asio::use_awaitable);
}

// Tests the condition before the first sleep, so a condition that already holds costs no delay.
// Reaching the limit is not reported; the caller has to look at the state itself.
template <class Pred>
boost::asio::awaitable<void> Supervisor::wait_for(Pred done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done() && Clock::now() < deadline) co_await sleep(kPollInterval);
}

// Starts the job and returns its number once the service is running or failed, a newer call has
// taken over, or kAnswerGrace has passed. In the last case the job carries on in the background.
boost::asio::awaitable<std::int64_t> Supervisor::restart(std::string name) {
  Service& service = find(name);
  const std::int64_t job = next_job_++;
  const std::uint64_t generation = ++service.generation;
  // Set before the wait below; a "running" or "failed" left from the previous run would end that
  // wait at once.
  service.state = "starting";
  boost::asio::co_spawn(io_, restart_job(name, generation), boost::asio::detached);
  co_await wait_for(
      [&] {
        return service.generation != generation || service.state == "running" ||
               service.state == "failed";
      },
      kAnswerGrace);
  co_return job;
}

boost::asio::awaitable<std::int64_t> Supervisor::stop(std::string name) {
  Service& service = find(name);
  // Counted before the job is spawned, since afterwards the processes begin to disappear.
  const std::int64_t running = std::count_if(service.processes.begin(), service.processes.end(),
                                             [](const Process& p) { return !p.exited; });
  // Makes a restart job that is still waiting give up instead of bringing the service back.
  const std::uint64_t generation = ++service.generation;
  boost::asio::co_spawn(io_, stop_job(name, generation), boost::asio::detached);
  // "created" is accepted too, because stop_job leaves a service that was never started in that
  // state.
  co_await wait_for(
      [&] {
        return service.generation != generation || service.state == "exited" ||
               service.state == "created";
      },
      kAnswerGrace);
  co_return running;
}

// Ends the old run, starts the actions in order and waits for their health checks. name is taken
// by value because the detached job outlives the call that spawned it.
boost::asio::awaitable<void> Supervisor::restart_job(std::string name, std::uint64_t generation) {
  Service& service = services_.at(name);
  co_await stop_processes(service);
  // Another restart or stop may have come in while the old processes were ending; that newer job
  // now owns the service.
  if (service.generation != generation) co_return;

  service.state = "starting";
  service.last_error.reset();
  // The old entries may go only now that their processes have ended; a live process without an
  // entry could no longer be stopped or matched to its exit.
  service.processes.clear();
  service.run_id = next_run_++;
  ++service.starts;
  // The longest start timeout of the actions bounds the wait for the health checks.
  std::optional<std::chrono::milliseconds> start_limit;
  for (const std::string& action_name : service.actions) {
    const ActionDefinition& action = actions_.at(action_name);
    if (action.retry_policy && action.retry_policy->start_timeout_ms) {
      // Limits of 5000 and 20000 ms give 20000 ms. An action without a limit adds nothing.
      start_limit = std::max(start_limit.value_or(std::chrono::milliseconds(0)),
                             std::chrono::milliseconds(*action.retry_policy->start_timeout_ms));
    }
    // Builds "log_dir/service.action.log", so each action of a service has its own file, which
    // successive runs append to.
    std::string log_path = log_dir_;
    log_path += '/';
    log_path += name;
    log_path += '.';
    log_path += action_name;
    log_path += ".log";
    try {
      SpawnRequest request{command_line(action),
                           action.env.value_or(std::map<std::string, std::string>{}), action.dir,
                           std::move(log_path)};
      // Recorded straight after the spawn with no co_await in between, so the SIGCHLD handler
      // cannot run before the entry exists.
      service.processes.push_back({action_name, spawn_process(request), false, std::nullopt});
    } catch (const std::runtime_error& e) {
      service.state = "failed";
      service.last_error = "action " + action_name + ": " + e.what();
      // Later actions may depend on this one, so they are not started.
      break;
    }
  }
  if (service.state == "failed") {
    // Whatever did start is taken down again rather than left running unsupervised.
    service.stopping = true;
    co_await stop_processes(service);
    service.stopping = false;
    co_return;
  }

  // The clock starts after all actions have been spawned; the time spent stopping the old run does
  // not count.
  const auto deadline = Clock::now() + start_limit.value_or(kDefaultStartTimeout);
  // Also ends when on_exit marks the service as failed, since the state is then no longer
  // "starting".
  while (service.generation == generation && service.state == "starting") {
    // Tested before the deadline, so a service that becomes healthy in the last round still counts
    // as running. A service without actions passes at once.
    if (healthy(service)) {
      service.state = "running";
      co_return;
    }
    if (Clock::now() >= deadline) {
      service.state = "failed";
      service.last_error = "health checks did not pass in time";
      service.stopping = true;
      co_await stop_processes(service);
      service.stopping = false;
      co_return;
    }
    co_await sleep(kPollInterval);
  }
}

boost::asio::awaitable<void> Supervisor::stop_job(std::string name, std::uint64_t generation) {
  Service& service = services_.at(name);
  // Never started, so there is nothing to stop and the state stays "created".
  if (service.state == "created" && service.processes.empty()) co_return;
  service.state = "stopping";
  co_await stop_processes(service);
  // A restart that arrived during the wait has already set its own state, which must not be
  // overwritten.
  if (service.generation == generation) service.state = "exited";
}

// Sends each live process its stop signal, then waits until all have ended, using SIGKILL on those
// that exceed their own timeout. It returns only when every entry is marked as exited.
boost::asio::awaitable<void> Supervisor::stop_processes(Service& service) {
  if (all_exited(service)) co_return;
  // The caller may have set the flag itself, so the old value is put back at the end instead of
  // false.
  const bool was_stopping = service.stopping;
  service.stopping = true;
  const auto now = Clock::now();
  std::vector<Clock::time_point> deadlines;
  // Later actions depend on earlier ones, so they are told first.
  for (auto it = service.processes.rbegin(); it != service.processes.rend(); ++it) {
    // Besides saving a call, this avoids signalling a stranger: once a child has been collected,
    // its pid can be reused.
    if (it->exited) continue;
    const ActionDefinition& action = actions_.at(it->action);
    const int sig = signal_number(action.stop_signal.value_or("SIGTERM")).value_or(SIGTERM);
    ::kill(it->pid, sig);
  }
  // One deadline for each process, exited ones included, so that index i means the same process in
  // both lists. The process list must therefore keep its order while the loop below waits.
  for (const Process& process : service.processes) {
    deadlines.push_back(now + stop_timeout(actions_.at(process.action)));
  }
  while (!all_exited(service)) {
    for (std::size_t i = 0; i < service.processes.size(); ++i) {
      const Process& process = service.processes[i];
      // With a timeout of 2000 ms, SIGKILL goes out in the first round at or after two seconds and
      // is repeated each round until the exit has been recorded.
      if (!process.exited && Clock::now() >= deadlines[i]) ::kill(process.pid, SIGKILL);
    }
    // Suspending lets the event loop run the SIGCHLD handler; without it no process would ever be
    // marked as exited and the loop would not end.
    co_await sleep(kPollInterval);
  }
  service.stopping = was_stopping;
}

bool Supervisor::all_exited(const Service& service) const {
  // True for an empty list, so a service without processes counts as stopped.
  return std::all_of(service.processes.begin(), service.processes.end(),
                     [](const Process& p) { return p.exited; });
}

// One round of checks with no memory of earlier rounds. A single exited process makes the whole
// service unhealthy, even if its action has no checks.
bool Supervisor::healthy(const Service& service) const {
  for (const Process& process : service.processes) {
    if (process.exited) return false;
    const ActionDefinition& action = actions_.at(process.action);
    // Without checks, being alive is enough.
    if (!action.health_checks) continue;
    for (const HealthCheckSpec& check : *action.health_checks) {
      if (check.openrpc_socket && !unix_socket_accepts(*check.openrpc_socket)) return false;
      // The range test comes first because the cast to 16 bits would turn 65537 into port 1.
      if (check.tcp_port && *check.tcp_port > 0 && *check.tcp_port <= 65535 &&
          !loopback_port_accepts(static_cast<std::uint16_t>(*check.tcp_port))) {
        return false;
      }
    }
  }
  return true;
}

StatusResult Supervisor::status(const std::string& name) const {
  const Service& service = find(name);
  StatusResult result;
  result.name = service.name;
  result.state = service.state;
  result.current_run_id = service.run_id;
  result.last_error = service.last_error;
  // The first start is not a restart: one start gives 0, three give 2.
  result.restarts = service.starts > 1 ? service.starts - 1 : 0;
  if (!service.processes.empty() && !service.processes.front().exited) {
    result.pid = service.processes.front().pid;
  }
  for (const Process& process : service.processes) {
    boost::json::object entry{
        {"name", process.action}, {"pid", process.pid}, {"running", !process.exited}};
    // Present only once the exit has been collected, so a live process has no "exit" key.
    if (process.wait_status) entry["exit"] = describe_exit(*process.wait_status);
    result.actions.emplace_back(std::move(entry));
  }
  return result;
}

// Services are stopped one after another, so the waits add up: two services that each need ten
// seconds take twenty.
boost::asio::awaitable<void> Supervisor::stop_all() {
  for (auto& [name, service] : services_) {
    // Raised even for a service with nothing running, so that a restart job still in progress
    // notices that it has been overtaken.
    ++service.generation;
    if (all_exited(service)) continue;
    service.state = "stopping";
    co_await stop_processes(service);
    service.state = "exited";
  }
}

// Only sends the signal. The exits are still recorded through SIGCHLD, which lets a stop_all that
// is waiting finish soon afterwards.
void Supervisor::kill_all() {
  for (auto& [name, service] : services_) {
    for (const Process& process : service.processes) {
      if (!process.exited) ::kill(process.pid, SIGKILL);
    }
  }
}

}  // namespace standins
