#pragma once
// VEXA_RPC_TIMEOUT: the time limit of every call to the service and to the process manager.

#include <openrpc/transport/call_limit.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vexa_cli {

inline constexpr const char* kRpcTimeoutVariable = "VEXA_RPC_TIMEOUT";

// A number of seconds written as digits with an optional fraction ("2", "0.5", "10.25"); the
// Timeout message shows it as given, followed by "s". Unset, empty or zero: no limit. Anything
// else ("-1", " 2", "1e1", "inf", ".5") throws ErrorReport "invalid VEXA_RPC_TIMEOUT '{value}':
// expected a number of seconds". Limits beyond a billion seconds are held at that.
openrpc::CallLimit rpc_call_limit(const std::optional<std::string>& value);

}  // namespace vexa_cli
