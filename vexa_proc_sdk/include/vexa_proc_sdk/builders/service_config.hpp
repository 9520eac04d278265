#pragma once
// The definition of a service (a named group of actions), as sent with "service.set". Keys are
// declared in alphabetical order, which is the manager's wire order.

#include <openrpc/json/record.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vexa_proc_sdk {

struct ServiceDependencies {
  std::optional<std::vector<std::string>> after;
  std::optional<std::vector<std::string>> conflicts;
  std::optional<std::vector<std::string>> requires_;  // `requires` is a keyword
  std::optional<std::vector<std::string>> wants;

  static constexpr std::string_view record_name = "ServiceDependencies";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("after", &ServiceDependencies::after),
                      field("conflicts", &ServiceDependencies::conflicts),
                      field("requires", &ServiceDependencies::requires_),
                      field("wants", &ServiceDependencies::wants)};
  }
};

struct ServiceSpec {
  std::optional<std::vector<std::string>> actions;
  std::optional<std::string> class_;  // `class` is a keyword
  std::optional<bool> critical;
  std::optional<ServiceDependencies> dependencies;
  std::optional<std::string> description;
  std::string name;
  std::optional<std::string> status;

  static constexpr std::string_view record_name = "ServiceSpec";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("actions", &ServiceSpec::actions),
                      field("class", &ServiceSpec::class_),
                      field("critical", &ServiceSpec::critical),
                      field("dependencies", &ServiceSpec::dependencies),
                      field("description", &ServiceSpec::description),
                      field("name", &ServiceSpec::name),
                      field("status", &ServiceSpec::status)};
  }
};

struct ServiceConfig {
  std::string context_name;
  ServiceSpec service;

  static constexpr std::string_view record_name = "ServiceConfig";
  static constexpr auto fields() {
    using openrpc::json::field;
    return std::tuple{field("context_name", &ServiceConfig::context_name),
                      field("service", &ServiceConfig::service)};
  }
};

}  // namespace vexa_proc_sdk
