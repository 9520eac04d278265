#pragma once
// Where the running executable lies; the service's programs are expected beside it.

#include <optional>
#include <string>
#include <string_view>

namespace vexa_cli {

// The directory part of a path: "/a/b" for "/a/b/c", "/" for "/c", none for "/" or "".
std::optional<std::string> parent_directory(std::string_view path);

// The directory holding the running executable. Throws LifecycleError.
std::string executable_directory();

}  // namespace vexa_cli
