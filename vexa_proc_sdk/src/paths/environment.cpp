/*
 * Supplies this process's environment as a lookup function and filters values through a UTF-8
 * check, so that badly encoded text looks the same to callers as an unset variable.
 */
#include <vexa_proc_sdk/paths/environment.hpp>

#include <openrpc/json/utf8.hpp>

#include <cstdlib>

namespace vexa_proc_sdk {

EnvLookup process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    // The variable is read at each lookup, not when the function is made. The value is copied out
    // at once, because a later change to the environment may invalidate the pointer.
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::string> utf8_variable(const EnvLookup& env, const std::string& name) {
  std::optional<std::string> value = env(name);
  if (value && !openrpc::json::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> utf8_value(const char* value) {
  if (value == nullptr || !openrpc::json::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace vexa_proc_sdk
