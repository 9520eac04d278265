/*
 * Builds std::system_error values for errno codes through one custom category, which takes its
 * descriptions from the generic category and appends the number.
 */
#include "cli/commands/os_error.hpp"

#include <cstring>
#include <string>

namespace vexa_cli::commands {

namespace {

class OsErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "os"; }
  std::string message(int code) const override {
    return std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
  }
  std::error_condition default_error_condition(int code) const noexcept override {
    return std::generic_category().default_error_condition(code);
  }
};

}  // namespace

const std::error_category& os_error_category() {
  // Categories compare by address, so the errors must all refer to this single object, built on
  // first use.
  static const OsErrorCategory category;
  return category;
}

std::system_error os_error(int code) {
  return std::system_error(code, os_error_category());
}

}  // namespace vexa_cli::commands
