#pragma once
// The sixteen service and corpus commands, one `run` overload per `Commands` alternative (in
// commands.cpp). Each sends its request through the client, prints its answer through the
// printer (its text report, or the result's JSON) and returns; failures propagate as exceptions
// (OpenRpcError for calls, json::JsonError for a bad DOCS argument, std::system_error for I/O),
// the same in either form.

#include <vexa_embedder/main/command_line/cli.hpp>
#include "../../main/printer.hpp"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace vexa_embedder_sdk {
class VexaEmbedderClient;
}

namespace vexa_cli::commands {

using Client = vexa_embedder_sdk::VexaEmbedderClient;
using Namespace = std::optional<std::string>;

// The `run` of the alternative that `command` holds. The command and the namespace are copied
// into it before this returns; `client` and the outputs of `out` are lent until it ends.
boost::asio::awaitable<void> run_command(Client& client, Printer out, const Commands& command,
                                         const Namespace& ns);

}  // namespace vexa_cli::commands
