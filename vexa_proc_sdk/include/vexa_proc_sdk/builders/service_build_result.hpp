#pragma once

#include <vexa_proc_sdk/builders/action_spec.hpp>
#include <vexa_proc_sdk/builders/service_config.hpp>

#include <vector>

namespace vexa_proc_sdk {

// A built service: its configuration plus its actions in the order they were added.
struct ServiceBuildResult {
  ServiceConfig config;
  std::vector<ActionSpec> actions;
};

}  // namespace vexa_proc_sdk
