#pragma once

#include "builders/action_spec.hpp"
#include "builders/service_config.hpp"

#include <vector>

namespace vexa_proc_sdk {

// A built service: its configuration plus its actions in the order they were added.
struct ServiceBuildResult {
  ServiceConfig config;
  std::vector<ActionSpec> actions;
};

}  // namespace vexa_proc_sdk
