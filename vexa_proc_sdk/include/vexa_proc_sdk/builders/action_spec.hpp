#pragma once
// The definition of one action (a program the process manager runs and supervises), as sent
// with "action.set". Keys are declared in alphabetical order, which is the manager's wire
// order; absent optional fields are left out.

#include <openrpc/json/record.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vexa_proc_sdk {

struct AiConfig {
  std::optional<std::int64_t> max_tokens;
  std::optional<std::string> model;
  std::optional<std::string> system_prompt;
  std::optional<double> temperature;

  static constexpr std::string_view record_name = "AiConfig";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("max_tokens", &AiConfig::max_tokens), field("model", &AiConfig::model),
                      field("system_prompt", &AiConfig::system_prompt),
                      field("temperature", &AiConfig::temperature)};
  }
};

struct ActionDep {
  std::string action;
  std::optional<std::string> dep_type;

  static constexpr std::string_view record_name = "ActionDep";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("action", &ActionDep::action), field("dep_type", &ActionDep::dep_type)};
  }
};

struct HealthCheckPolicy {
  std::optional<std::int64_t> interval_ms;
  std::optional<std::int64_t> retries;
  std::optional<std::int64_t> start_period_ms;
  std::optional<std::int64_t> timeout_ms;

  static constexpr std::string_view record_name = "HealthCheckPolicy";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("interval_ms", &HealthCheckPolicy::interval_ms),
                      field("retries", &HealthCheckPolicy::retries),
                      field("start_period_ms", &HealthCheckPolicy::start_period_ms),
                      field("timeout_ms", &HealthCheckPolicy::timeout_ms)};
  }
};

struct HealthCheck {
  std::optional<std::string> action;
  std::optional<HealthCheckPolicy> health_check_policy;
  std::optional<std::string> http_url;
  std::optional<std::string> openrpc_http_url;
  std::optional<std::string> openrpc_socket;
  std::optional<std::int64_t> tcp_port;

  static constexpr std::string_view record_name = "HealthCheck";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("action", &HealthCheck::action),
                      field("health_check_policy", &HealthCheck::health_check_policy),
                      field("http_url", &HealthCheck::http_url),
                      field("openrpc_http_url", &HealthCheck::openrpc_http_url),
                      field("openrpc_socket", &HealthCheck::openrpc_socket),
                      field("tcp_port", &HealthCheck::tcp_port)};
  }
};

// Other processes to kill before starting, named by the ports or sockets they hold or by
// process filters.
struct KillOther {
  std::optional<std::string> action;
  std::optional<std::vector<std::int64_t>> port;
  std::optional<std::vector<std::string>> process_filters;
  std::optional<std::vector<std::string>> socket;

  static constexpr std::string_view record_name = "KillOther";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("action", &KillOther::action), field("port", &KillOther::port),
                      field("process_filters", &KillOther::process_filters),
                      field("socket", &KillOther::socket)};
  }
};

struct RetryPolicy {
  std::optional<bool> backoff;
  std::optional<std::int64_t> delay_ms;
  std::optional<std::int64_t> max_attempts;
  std::optional<std::int64_t> max_delay_ms;
  std::optional<std::int64_t> stability_period_ms;
  std::optional<std::int64_t> start_timeout_ms;

  static constexpr std::string_view record_name = "RetryPolicy";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("backoff", &RetryPolicy::backoff),
                      field("delay_ms", &RetryPolicy::delay_ms),
                      field("max_attempts", &RetryPolicy::max_attempts),
                      field("max_delay_ms", &RetryPolicy::max_delay_ms),
                      field("stability_period_ms", &RetryPolicy::stability_period_ms),
                      field("start_timeout_ms", &RetryPolicy::start_timeout_ms)};
  }
};

struct SchedulePolicy {
  std::optional<std::string> cron;
  std::optional<std::int64_t> end_time;
  std::optional<std::int64_t> interval_ms;
  std::optional<std::int64_t> nr_of_instances;
  std::optional<std::int64_t> start_time;

  static constexpr std::string_view record_name = "SchedulePolicy";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("cron", &SchedulePolicy::cron),
                      field("end_time", &SchedulePolicy::end_time),
                      field("interval_ms", &SchedulePolicy::interval_ms),
                      field("nr_of_instances", &SchedulePolicy::nr_of_instances),
                      field("start_time", &SchedulePolicy::start_time)};
  }
};

struct ActionSpec {
  std::optional<AiConfig> ai_config;
  std::optional<std::vector<ActionDep>> depends_on;
  std::optional<std::string> description;
  std::optional<std::string> dir;
  std::optional<std::map<std::string, std::string>> env;
  std::optional<std::vector<HealthCheck>> health_checks;
  std::optional<std::string> input_schema;
  std::optional<std::string> interpreter;  // for `script`
  std::optional<bool> is_process;
  std::optional<KillOther> kill_other;
  std::optional<std::int64_t> log_level_max;
  std::string name;
  std::optional<RetryPolicy> retry_policy;
  std::optional<SchedulePolicy> schedule_policy;
  std::string script;
  std::optional<std::string> stop_signal;
  std::optional<std::int64_t> stop_timeout_ms;
  std::optional<std::vector<std::string>> tags;
  std::optional<std::int64_t> timeout_ms;
  std::optional<bool> tty;

  static constexpr std::string_view record_name = "ActionSpec";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("ai_config", &ActionSpec::ai_config),
                      field("depends_on", &ActionSpec::depends_on),
                      field("description", &ActionSpec::description),
                      field("dir", &ActionSpec::dir),
                      field("env", &ActionSpec::env),
                      field("health_checks", &ActionSpec::health_checks),
                      field("input_schema", &ActionSpec::input_schema),
                      field("interpreter", &ActionSpec::interpreter),
                      field("is_process", &ActionSpec::is_process),
                      field("kill_other", &ActionSpec::kill_other),
                      field("log_level_max", &ActionSpec::log_level_max),
                      field("name", &ActionSpec::name),
                      field("retry_policy", &ActionSpec::retry_policy),
                      field("schedule_policy", &ActionSpec::schedule_policy),
                      field("script", &ActionSpec::script),
                      field("stop_signal", &ActionSpec::stop_signal),
                      field("stop_timeout_ms", &ActionSpec::stop_timeout_ms),
                      field("tags", &ActionSpec::tags),
                      field("timeout_ms", &ActionSpec::timeout_ms),
                      field("tty", &ActionSpec::tty)};
  }
};

}  // namespace vexa_proc_sdk
