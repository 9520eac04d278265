#pragma once
// What one invocation does once its command line is parsed: --start, --stop, or one command
// with a connected client.

#include <vexa_embedder/main/command_line/cli.hpp>
#include <vexa_embedder/main/output.hpp>

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace vexa_cli {

inline constexpr std::string_view kNoCommandMessage =
    "No command specified. Use --help for usage, or --start to launch the service.";

// Returns the exit status. A failed --start or --stop prints its own line on `err` and gives 1,
// so does a missing subcommand (as an "Error: " report); every other failure is thrown for the
// entry point to report. `rpc_timeout` and `output` are the values of VEXA_RPC_TIMEOUT and
// VEXA_OUTPUT (rpc_timeout.hpp, output_format.hpp), checked before anything is sent.
boost::asio::awaitable<int> dispatch(Cli cli, Output& out, Output& err,
                                     std::optional<std::string> rpc_timeout,
                                     std::optional<std::string> output);

// The prefix that --server may carry before a socket's path.
inline constexpr std::string_view kUnixPrefix = "unix://";

// The server text without a leading "unix://"; any other text is a filesystem path as given.
std::string_view socket_path(std::string_view server);

}  // namespace vexa_cli
