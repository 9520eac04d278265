#pragma once
// Environment access through a lookup function, so that the rules that read variables can be
// run against any environment.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_proc_sdk {

// The raw bytes of a variable, or nullopt when it is unset.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The environment of this process.
EnvLookup process_environment();

// The value of a variable that is set and valid UTF-8; one that is not UTF-8 counts as unset.
std::optional<std::string> utf8_variable(const EnvLookup& env, const std::string& name);
// The same rule for a value already read (as std::getenv gives it): nullopt for null or for
// bytes that are not UTF-8.
std::optional<std::string> utf8_value(const char* value);

}  // namespace vexa_proc_sdk
