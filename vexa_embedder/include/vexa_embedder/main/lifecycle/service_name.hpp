#pragma once
// The name of the service as the process manager knows it; its sockets lie in a directory of
// the same name.

#include <string_view>

namespace vexa_cli {

inline constexpr std::string_view kServiceName = "vexa_embedder";

}  // namespace vexa_cli
