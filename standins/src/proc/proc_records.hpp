/*
 * Declares the JSON shapes that the process manager reads and writes. Each record pairs its C++
 * members with JSON keys in fields(), and nested records follow the nesting of the JSON: the "set"
 * parameters wrap a definition, which in turn holds checks, policies or action names. Optional
 * members mark keys whose absence the supervisor handles, mostly with a default. The result
 * records at the end start from values that describe success.
 */
#pragma once
// The parts of the process manager's records that this stand-in acts on. Keys it does not use
// (kill_other, schedule_policy, health_check_policy, ...) are accepted and ignored.
// Declared here, apart from the client's records, on purpose: a stand-in written from the
// protocol alone shows a key the client gets wrong instead of agreeing with it.

#include <openrpc/json/record.hpp>

#include <boost/json/value.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace standins {

namespace prec {
using openrpc::json::field;
}

// The socket and port probes are independent: if a check names both, both must accept, and a check
// that names neither holds nothing up.
struct HealthCheckSpec {
  std::optional<std::string> action;
  std::optional<std::string> http_url;
  // Path of a Unix socket; the probe only connects and sends no request.
  std::optional<std::string> openrpc_socket;
  std::optional<std::int64_t> tcp_port;
  static constexpr std::string_view record_name = "HealthCheck";
  // The string is the key in the JSON and the pointer says which member it fills, so renaming a
  // member leaves the protocol unchanged as long as the string stays.
  static constexpr auto fields() {
    return std::tuple{prec::field("action", &HealthCheckSpec::action),
                      prec::field("http_url", &HealthCheckSpec::http_url),
                      prec::field("openrpc_socket", &HealthCheckSpec::openrpc_socket),
                      prec::field("tcp_port", &HealthCheckSpec::tcp_port)};
  }
};

struct RetryPolicySpec {
  // Bounds the wait for the health checks. A service with several actions uses the largest value
  // among them, and the supervisor's default applies if none sets it.
  std::optional<std::int64_t> start_timeout_ms;
  static constexpr std::string_view record_name = "RetryPolicy";
  static constexpr auto fields() {
    return std::tuple{prec::field("start_timeout_ms", &RetryPolicySpec::start_timeout_ms)};
  }
};

// One program of a service. The supervisor looks definitions up by name whenever it needs one, so
// a replaced definition also governs how an already running process is checked and stopped.
struct ActionDefinition {
  // Working directory for the program; without it the program inherits the manager's own.
  std::optional<std::string> dir;
  std::optional<std::map<std::string, std::string>> env;
  // All checks must pass in the same round before the service counts as running.
  std::optional<std::vector<HealthCheckSpec>> health_checks;
  // "exec", also the default, runs script directly as a program path with no arguments; "sh" and
  // "bash" hand it to the shell with -c. Other values are refused when the action is set.
  std::optional<std::string> interpreter;
  // The key under which services refer to the action, and also part of its log file's name.
  std::string name;
  std::optional<RetryPolicySpec> retry_policy;
  std::string script;
  // Any form that signal_number accepts; SIGTERM when absent.
  std::optional<std::string> stop_signal;
  // Time between the stop signal and SIGKILL. Zero is valid and means SIGKILL follows at once,
  // while a negative value falls back to the default.
  std::optional<std::int64_t> stop_timeout_ms;
  static constexpr std::string_view record_name = "ActionSpec";
  static constexpr auto fields() {
    return std::tuple{prec::field("dir", &ActionDefinition::dir),
                      prec::field("env", &ActionDefinition::env),
                      prec::field("health_checks", &ActionDefinition::health_checks),
                      prec::field("interpreter", &ActionDefinition::interpreter),
                      prec::field("name", &ActionDefinition::name),
                      prec::field("retry_policy", &ActionDefinition::retry_policy),
                      prec::field("script", &ActionDefinition::script),
                      prec::field("stop_signal", &ActionDefinition::stop_signal),
                      prec::field("stop_timeout_ms", &ActionDefinition::stop_timeout_ms)};
  }
};

// Parameters of "action.set".
struct ActionSetParams {
  ActionDefinition spec;
  std::optional<std::string> context;
  static constexpr std::string_view record_name = "ActionSetInput";
  static constexpr auto fields() {
    return std::tuple{prec::field("spec", &ActionSetParams::spec),
                      prec::field("context", &ActionSetParams::context)};
  }
};

struct ServiceDefinition {
  // The order matters: actions start from first to last and are signalled to stop from last to
  // first. An absent list counts as an empty one.
  std::optional<std::vector<std::string>> actions;
  std::optional<std::string> description;
  // Key of the service in the supervisor; setting the same name again updates that service.
  std::string name;
  static constexpr std::string_view record_name = "ServiceSpec";
  static constexpr auto fields() {
    return std::tuple{prec::field("actions", &ServiceDefinition::actions),
                      prec::field("description", &ServiceDefinition::description),
                      prec::field("name", &ServiceDefinition::name)};
  }
};

// The context name is stored with the service, but services are found by their own name alone.
struct ServiceConfigDefinition {
  std::string context_name;
  ServiceDefinition service;
  static constexpr std::string_view record_name = "ServiceConfig";
  static constexpr auto fields() {
    return std::tuple{prec::field("context_name", &ServiceConfigDefinition::context_name),
                      prec::field("service", &ServiceConfigDefinition::service)};
  }
};

// Parameters of "service.set"; the extra "config" level belongs to the JSON shape.
struct ServiceSetParams {
  ServiceConfigDefinition config;
  static constexpr std::string_view record_name = "ServiceSetInput";
  static constexpr auto fields() {
    return std::tuple{prec::field("config", &ServiceSetParams::config)};
  }
};

// "service.status", "service.restart", "service.stop".
struct ServiceNameParams {
  // Must name a service that was set before, otherwise the call ends in a not-found fault.
  std::string name;
  std::optional<std::string> context;
  std::optional<bool> remove_jobs;
  static constexpr std::string_view record_name = "ServiceStatusInput";
  static constexpr auto fields() {
    return std::tuple{prec::field("name", &ServiceNameParams::name),
                      prec::field("context", &ServiceNameParams::context),
                      prec::field("remove_jobs", &ServiceNameParams::remove_jobs)};
  }
};

struct OkResult {
  bool ok = true;
  static constexpr std::string_view record_name = "ServiceSetOutput";
  static constexpr auto fields() { return std::tuple{prec::field("ok", &OkResult::ok)}; }
};

// Sent when the start has settled or the grace period is over, so ok does not by itself mean that
// the service is running; "service.status" tells that.
struct RestartResult {
  std::int64_t job_id = 0;
  bool ok = true;
  static constexpr std::string_view record_name = "ServiceRestartOutput";
  static constexpr auto fields() {
    return std::tuple{prec::field("job_id", &RestartResult::job_id),
                      prec::field("ok", &RestartResult::ok)};
  }
};

struct StopResult {
  // Number of the service's processes that were alive when the stop was requested.
  std::int64_t cancelled = 0;
  bool ok = true;
  static constexpr std::string_view record_name = "ServiceStopOutput";
  static constexpr auto fields() {
    return std::tuple{prec::field("cancelled", &StopResult::cancelled),
                      prec::field("ok", &StopResult::ok)};
  }
};

// A snapshot of one service, filled by Supervisor::status.
struct StatusResult {
  // One object per process with "name", "pid" and "running", plus "exit" with a description once
  // the process has ended.
  std::vector<boost::json::value> actions;
  std::optional<std::int64_t> current_run_id;
  // Reason for the latest failure; the next start clears it.
  std::optional<std::string> last_error;
  std::string name;
  // Pid of the first action's process, present only while that process is alive.
  std::optional<std::int64_t> pid;
  // Starts after the first one: three starts are reported as 2.
  std::int64_t restarts = 0;
  // One of the words the supervisor assigns, such as "starting", "running", "failed", "stopping"
  // or "exited".
  std::string state;
  static constexpr std::string_view record_name = "ServiceStatusOutput";
  static constexpr auto fields() {
    return std::tuple{prec::field("actions", &StatusResult::actions),
                      prec::field("current_run_id", &StatusResult::current_run_id),
                      prec::field("last_error", &StatusResult::last_error),
                      prec::field("name", &StatusResult::name),
                      prec::field("pid", &StatusResult::pid),
                      prec::field("restarts", &StatusResult::restarts),
                      prec::field("state", &StatusResult::state)};
  }
};

}  // namespace standins
