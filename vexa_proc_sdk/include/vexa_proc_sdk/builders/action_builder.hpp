#pragma once

#include <vexa_proc_sdk/builders/action_spec.hpp>

#include <string>

namespace vexa_proc_sdk {

class ActionBuilder {
 public:
  // An action with its name and script and every optional field absent; the caller sets the
  // optional fields it needs on the returned spec.
  static ActionSpec create(std::string name, std::string script);
};

}  // namespace vexa_proc_sdk
