#pragma once
// Failures of the lifecycle operations' own steps (the process-manager steps throw
// vexa_proc_sdk::Error). All messages are built here.

#include <stdexcept>
#include <string>

namespace vexa_cli {

class LifecycleError : public std::runtime_error {
 public:
  enum class Kind { ExecutablePath, BinaryDirectory };

  // The operating system could not tell the executable's path; `reason` is its error text.
  static LifecycleError executable_path(const std::string& reason) {
    return {Kind::ExecutablePath, reason};
  }
  static LifecycleError binary_directory() {
    return {Kind::BinaryDirectory, "Cannot determine binary directory"};
  }

  Kind kind() const { return kind_; }

 private:
  LifecycleError(Kind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}

  Kind kind_;
};

}  // namespace vexa_cli
