#pragma once
// Collects a service definition and maps it onto the wire records: empty strings and lists are
// left out, and a critical flag that is not set is not sent at all.
//
//   ServiceBuildResult def = ServiceBuilder("web").context_name("core").action(spec).build();

#include <vexa_proc_sdk/builders/action_spec.hpp>
#include <vexa_proc_sdk/builders/service_build_result.hpp>

#include <string>
#include <vector>

namespace vexa_proc_sdk {

class ServiceBuilder {
 public:
  explicit ServiceBuilder(std::string service_name) : service_name_(std::move(service_name)) {}

  // Each step consumes the builder and returns it, for chaining.
  ServiceBuilder context_name(std::string value) &&;
  ServiceBuilder description(std::string value) &&;
  ServiceBuilder status(std::string value) &&;
  ServiceBuilder class_name(std::string value) &&;
  ServiceBuilder requires_services(std::vector<std::string> names) &&;
  ServiceBuilder after_services(std::vector<std::string> names) &&;
  ServiceBuilder critical(bool value) &&;
  // Appends the action's name to the service's action names and the action to its actions.
  ServiceBuilder action(ActionSpec spec) &&;

  ServiceBuildResult build() &&;

 private:
  std::string context_name_;
  std::string service_name_;
  std::string description_;
  std::string status_;
  std::string class_;
  std::vector<std::string> action_names_;
  std::vector<ActionSpec> actions_;
  std::vector<std::string> requires_;
  std::vector<std::string> after_;
  bool critical_ = false;
};

}  // namespace vexa_proc_sdk
