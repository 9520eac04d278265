/*
 * Gathers values in the builder's members and maps them onto the records in build(). The plain
 * setters replace an earlier value, while action() appends, which keeps the name list and the
 * action list in step. Every call works on an rvalue, so a builder held in a variable has to be
 * passed on with std::move.
 */
#include <vexa_proc_sdk/builders/service_builder.hpp>

#include <optional>
#include <utility>

namespace vexa_proc_sdk {
namespace {

std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::optional<std::vector<std::string>> unless_empty(std::vector<std::string> list) {
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace

ServiceBuilder ServiceBuilder::context_name(std::string value) && {
  context_name_ = std::move(value);
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::description(std::string value) && {
  description_ = std::move(value);
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::status(std::string value) && {
  status_ = std::move(value);
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::class_name(std::string value) && {
  class_ = std::move(value);
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::requires_services(std::vector<std::string> names) && {
  requires_ = std::move(names);
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::after_services(std::vector<std::string> names) && {
  after_ = std::move(names);
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::critical(bool value) && {
  critical_ = value;
  return std::move(*this);
}

ServiceBuilder ServiceBuilder::action(ActionSpec spec) && {
  // The name is copied before the spec is moved, since afterwards spec.name would be moved-from.
  // Equal names are not merged.
  action_names_.push_back(spec.name);
  actions_.push_back(std::move(spec));
  return std::move(*this);
}

ServiceBuildResult ServiceBuilder::build() && {
  ServiceSpec spec;
  spec.name = std::move(service_name_);
  spec.description = unless_empty(std::move(description_));
  spec.status = unless_empty(std::move(status_));
  spec.class_ = unless_empty(std::move(class_));
  spec.actions = unless_empty(std::move(action_names_));
  // Tested before the lists are moved out. One filled list is enough: requires {"db"} with no
  // after list gives a dependencies record with requires set and after absent.
  if (!requires_.empty() || !after_.empty()) {
    ServiceDependencies dependencies;
    dependencies.requires_ = unless_empty(std::move(requires_));
    dependencies.after = unless_empty(std::move(after_));
    spec.dependencies = std::move(dependencies);
  }
  // Only a set flag is sent; a built service never carries critical false.
  if (critical_) spec.critical = true;
  // The actions travel beside the config, which itself holds only their names.
  return ServiceBuildResult{ServiceConfig{std::move(context_name_), std::move(spec)},
                            std::move(actions_)};
}

}  // namespace vexa_proc_sdk
