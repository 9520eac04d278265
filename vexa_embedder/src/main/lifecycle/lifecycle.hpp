#pragma once
// The operations behind --start and --stop. Each throws std::exception with one message
// (what()) on failure; the dispatch prints it.

#include <openrpc/transport/call_limit.hpp>
#include <vexa_proc_sdk/factory/factory.hpp>
#include "../printer.hpp"

#include <boost/asio/awaitable.hpp>

#include <utility>

#include <cstdint>

namespace vexa_cli {

inline constexpr std::uint64_t kStartTimeoutSecs = 60;
inline constexpr std::uint64_t kStopTimeoutSecs = 30;

// Connects to the process manager, registers the vexa_embedder service with its three
// programs (expected beside this executable), restarts it and waits until it runs. `limit`
// bounds each call to the process manager; the waits keep their own deadlines. The text tells
// the waits' progress lines and a last line of success; JSON tells the same as one object,
// {"service":"vexa_embedder","started":true,"pid":4242} (no "pid" where the manager tells
// none), and {"service":"vexa_embedder","stopped":true,"already_stopped":false} for --stop.
boost::asio::awaitable<void> self_start(Printer out, openrpc::CallLimit limit);
inline boost::asio::awaitable<void> self_start(Printer out) {
  return self_start(out, openrpc::CallLimit{});
}
// Connects to the process manager, stops the vexa_embedder service and waits until it exits.
boost::asio::awaitable<void> self_stop(Printer out, openrpc::CallLimit limit);
inline boost::asio::awaitable<void> self_stop(Printer out) {
  return self_stop(out, openrpc::CallLimit{});
}

// The steps of self_start and self_stop after connecting.
boost::asio::awaitable<void> start_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                    Printer out);
boost::asio::awaitable<void> stop_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                   Printer out);

}  // namespace vexa_cli
