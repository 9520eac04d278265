/*
 * Builds the process manager's definition of the embedder service from a program directory and the
 * port and socket directory in the settings. The service has three actions: a daemon reached over
 * a TCP port, and a server and a UI that each use a Unix socket. Shared helpers fill in the common
 * fields, and each action adds its own retry limits, leftover cleanup and health check. The
 * daemon's address is derived once and handed to both its health check and the server's
 * environment, so the two agree.
 */
#include "embedder_service.hpp"

#include <openrpc/json/utf8.hpp>
#include <vexa_embedder/main/lifecycle/embedder_sockets.hpp>
#include <vexa_proc_sdk/builders/action_builder.hpp>
#include <vexa_proc_sdk/builders/service_builder.hpp>
#include <vexa_proc_sdk/paths/socket_paths.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vexa_cli {
namespace {

using vexa_proc_sdk::ActionSpec;
using vexa_proc_sdk::HealthCheck;
using vexa_proc_sdk::HealthCheckPolicy;
using vexa_proc_sdk::KillOther;
using vexa_proc_sdk::RetryPolicy;

std::string program_path(std::string_view program_dir, std::string_view program) {
  return openrpc::json::to_utf8_lossy(vexa_proc_sdk::join_path(program_dir, program));
}

// Delays are the same for all actions; callers vary only the attempt count and the start timeout.
// Both parameters have the same type, so swapped arguments would still compile.
RetryPolicy retry_policy(std::int64_t max_attempts, std::int64_t start_timeout_ms) {
  RetryPolicy policy;
  policy.backoff = true;
  policy.delay_ms = 2000;
  policy.max_attempts = max_attempts;
  policy.max_delay_ms = 60000;
  policy.start_timeout_ms = start_timeout_ms;
  return policy;
}

// Arguments go by position: the daemon's (5000, 10, 10000) means a 5 second interval, 10 retries
// and a 10 second start period. The timeout of one check is fixed at 5 seconds.
HealthCheckPolicy check_policy(std::int64_t interval_ms, std::int64_t retries,
                               std::int64_t start_period_ms) {
  HealthCheckPolicy policy;
  policy.interval_ms = interval_ms;
  policy.retries = retries;
  policy.start_period_ms = start_period_ms;
  policy.timeout_ms = 5000;
  return policy;
}

// The fields every action of the service shares.
ActionSpec program_action(std::string_view program_dir, std::string name,
                          std::int64_t stop_timeout_ms) {
  // The name doubles as the program's file name in program_dir, so renaming an action also changes
  // which file it runs. The path must be built before the next line moves the name away.
  std::string script = program_path(program_dir, name);
  ActionSpec spec = vexa_proc_sdk::ActionBuilder::create(std::move(name), std::move(script));
  spec.interpreter = "exec";
  spec.stop_signal = "SIGTERM";
  spec.stop_timeout_ms = stop_timeout_ms;
  spec.is_process = true;
  return spec;
}

ActionSpec daemon_action(std::string_view program_dir, std::uint16_t port,
                         const std::string& daemon_url) {
  ActionSpec spec = program_action(program_dir, "vexa_embedderd", 15000);
  // The port the daemon is told here must match the one in the cleanup rule and health check
  // below; all of them come from the same parameter.
  spec.env = std::map<std::string, std::string>{{"VEXA_EMBEDDERD_PORT", std::to_string(port)}};
  spec.retry_policy = retry_policy(5, 180000);
  KillOther kill;
  // Braces make a list holding the one port number; parentheses would make a vector with that many
  // zero entries.
  kill.port = std::vector<std::int64_t>{port};
  spec.kill_other = kill;
  HealthCheck check;
  check.action = spec.name;
  check.health_check_policy = check_policy(5000, 10, 10000);
  check.http_url = daemon_url + "/health";
  check.tcp_port = port;
  spec.health_checks = std::vector<HealthCheck>{check};
  return spec;
}

// What tells the two actions that serve on a Unix socket apart.
struct SocketActionSettings {
  // Designated initializers must follow this field order. A number left out silently becomes 0 and
  // is passed on into the policies.
  std::string name;
  std::int64_t stop_timeout_ms = 0;
  std::int64_t max_attempts = 0;
  std::int64_t start_timeout_ms = 0;
  std::int64_t check_interval_ms = 0;
  std::string socket;  // killed if left over, and probed by the health check
};

// An action that serves on a Unix socket, which its health check probes.
ActionSpec socket_action(std::string_view program_dir, SocketActionSettings settings) {
  ActionSpec spec = program_action(program_dir, std::move(settings.name), settings.stop_timeout_ms);
  spec.retry_policy = retry_policy(settings.max_attempts, settings.start_timeout_ms);
  KillOther kill;
  // The socket path is copied here because the health check below moves the original out of
  // settings.
  kill.socket = std::vector<std::string>{settings.socket};
  spec.kill_other = kill;
  HealthCheck check;
  // Read from the spec, since settings.name was moved from when the spec was created.
  check.action = spec.name;
  check.health_check_policy = check_policy(settings.check_interval_ms, 3, 5000);
  check.openrpc_socket = std::move(settings.socket);
  spec.health_checks = std::vector<HealthCheck>{check};
  return spec;
}

}  // namespace

vexa_proc_sdk::ServiceBuildResult embedder_service_definition(std::string_view program_dir,
                                                              const EmbedderSettings& settings) {
  // The loopback address ties the server to a daemon on the same machine.
  const std::string daemon_url = "http://127.0.0.1:" + std::to_string(settings.port);
  const std::string server_socket = embedder_server_socket(settings.socket_dir);
  const std::string ui_socket = embedder_ui_socket(settings.socket_dir);

  ActionSpec server = socket_action(program_dir, {.name = "vexa_embedder_server",
                                                  .stop_timeout_ms = 10000,
                                                  .max_attempts = 5,
                                                  .start_timeout_ms = 120000,
                                                  .check_interval_ms = 2000,
                                                  .socket = server_socket});
  // Set after the helper returns, as the helper fills in no environment. This is how the server
  // learns the daemon's address; the UI action gets no environment here.
  server.env = std::map<std::string, std::string>{{"VEXA_EMBEDDERD_URL", daemon_url}};
  ActionSpec ui = socket_action(program_dir, {.name = "vexa_embedder_ui",
                                              .stop_timeout_ms = 5000,
                                              .max_attempts = 3,
                                              .start_timeout_ms = 30000,
                                              .check_interval_ms = 3000,
                                              .socket = ui_socket});

  // The build result is returned unexamined, so handling a failed build is left to the caller.
  return vexa_proc_sdk::ServiceBuilder(std::string(kServiceName))
      .context_name("core")
      .description("Vexa Embedder \u2014 vector embedding service (embedderd + server + ui)")
      .status("start")
      .class_name("user")
      .action(daemon_action(program_dir, settings.port, daemon_url))
      .action(std::move(server))
      .action(std::move(ui))
      .build();
}

}  // namespace vexa_cli
