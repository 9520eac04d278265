#pragma once
// How a completion script asks the running service for its namespaces. Every script runs
// `{program} [--server SOCKET] ns-list` and filters its output through this one sed program.

#include <string_view>

namespace vexa_packaging {

// ns-list prints "Namespaces:" and then one "  {name} ({docs} docs, {bytes} bytes)" line per
// namespace. A name may itself hold spaces and parentheses, so the greedy match takes
// everything up to the last such suffix. "No namespaces found." and errors give nothing.
inline constexpr std::string_view kNamespaceNamesSed =
    R"(s/^  \(.*\) ([0-9][0-9]* docs, [0-9][0-9]* bytes)$/\1/p)";

// Limits for a service that accepts the connection and never answers: the per-call limit in
// seconds that the program reads from its environment, and the shell-level limit around it.
inline constexpr std::string_view kRpcTimeoutVariable = "VEXA_RPC_TIMEOUT";
inline constexpr std::string_view kRpcTimeoutSeconds = "1";
inline constexpr std::string_view kShellTimeoutSeconds = "2";

}  // namespace vexa_packaging
