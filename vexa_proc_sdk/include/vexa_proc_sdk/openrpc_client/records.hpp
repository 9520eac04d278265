#pragma once
// Params and results of the process-manager methods. Params: optional fields are left out
// when absent. Results: fields that are not optional are required, so a result without them
// fails to decode.

#include <openrpc/json/record.hpp>
#include <vexa_proc_sdk/builders/action_spec.hpp>
#include <vexa_proc_sdk/builders/service_config.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vexa_proc_sdk {

struct ServiceStatusInput {
  std::string name;
  std::optional<std::string> context;

  static constexpr std::string_view record_name = "ServiceStatusInput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("name", &ServiceStatusInput::name),
                      field("context", &ServiceStatusInput::context)};
  }
};

struct ServiceRestartInput {
  std::string name;
  std::optional<std::string> context;

  static constexpr std::string_view record_name = "ServiceRestartInput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("name", &ServiceRestartInput::name),
                      field("context", &ServiceRestartInput::context)};
  }
};

struct ServiceStopInput {
  std::string name;
  std::optional<std::string> context;
  std::optional<bool> remove_jobs;

  static constexpr std::string_view record_name = "ServiceStopInput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("name", &ServiceStopInput::name),
                      field("context", &ServiceStopInput::context),
                      field("remove_jobs", &ServiceStopInput::remove_jobs)};
  }
};

struct ActionSetInput {
  ActionSpec spec;
  std::optional<std::string> context;

  static constexpr std::string_view record_name = "ActionSetInput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("spec", &ActionSetInput::spec),
                      field("context", &ActionSetInput::context)};
  }
};

struct ServiceSetInput {
  ServiceConfig config;

  static constexpr std::string_view record_name = "ServiceSetInput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("config", &ServiceSetInput::config)};
  }
};

struct ServiceSetOutput {
  bool ok = false;

  static constexpr std::string_view record_name = "ServiceSetOutput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("ok", &ServiceSetOutput::ok)};
  }
};

struct ActionSetOutput {
  bool ok = false;

  static constexpr std::string_view record_name = "ActionSetOutput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("ok", &ActionSetOutput::ok)};
  }
};

struct ServiceRestartOutput {
  std::int64_t job_id = 0;
  bool ok = false;

  static constexpr std::string_view record_name = "ServiceRestartOutput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("job_id", &ServiceRestartOutput::job_id),
                      field("ok", &ServiceRestartOutput::ok)};
  }
};

struct ServiceStopOutput {
  std::int64_t cancelled = 0;
  bool ok = false;

  static constexpr std::string_view record_name = "ServiceStopOutput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("cancelled", &ServiceStopOutput::cancelled),
                      field("ok", &ServiceStopOutput::ok)};
  }
};

struct ServiceStatusOutput {
  std::optional<std::int64_t> current_run_id;
  std::optional<std::string> name;
  std::optional<std::int64_t> pid;
  std::optional<std::int64_t> restarts;
  std::optional<std::string> state;

  static constexpr std::string_view record_name = "ServiceStatusOutput";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("current_run_id", &ServiceStatusOutput::current_run_id),
                      field("name", &ServiceStatusOutput::name),
                      field("pid", &ServiceStatusOutput::pid),
                      field("restarts", &ServiceStatusOutput::restarts),
                      field("state", &ServiceStatusOutput::state)};
  }
};

}  // namespace vexa_proc_sdk
