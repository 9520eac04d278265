#pragma once
// The operations behind --start and --stop. Each throws std::exception with one message
// (what()) on failure; the dispatch prints it.

#include <openrpc/transport/call_limit.hpp>
#include <vexa_embedder/main/output.hpp>
#include <vexa_proc_sdk/factory/factory.hpp>

#include <boost/asio/awaitable.hpp>

#include <utility>

#include <cstdint>

namespace vexa_cli {

inline constexpr std::uint64_t kStartTimeoutSecs = 60;
inline constexpr std::uint64_t kStopTimeoutSecs = 30;

// Connects to the process manager, registers the vexa_embedder service with its three
// programs (expected beside this executable), restarts it and waits until it runs. `limit`
// bounds each call to the process manager; the waits keep their own deadlines.
boost::asio::awaitable<void> self_start(Output& out, openrpc::CallLimit limit);
inline boost::asio::awaitable<void> self_start(Output& out) {
  return self_start(out, openrpc::CallLimit{});
}
// Connects to the process manager, stops the vexa_embedder service and waits until it exits.
boost::asio::awaitable<void> self_stop(Output& out, openrpc::CallLimit limit);
inline boost::asio::awaitable<void> self_stop(Output& out) {
  return self_stop(out, openrpc::CallLimit{});
}

// The steps of self_start and self_stop after connecting.
boost::asio::awaitable<void> start_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                    Output& out);
boost::asio::awaitable<void> stop_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                   Output& out);

}  // namespace vexa_cli
