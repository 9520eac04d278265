#pragma once
// The operations behind --start and --stop. Each throws std::exception with one message
// (what()) on failure; the dispatch prints it.

#include "main/output.hpp"

#include <boost/asio/awaitable.hpp>

namespace vexa_cli {

boost::asio::awaitable<void> self_start(Output& out);
boost::asio::awaitable<void> self_stop(Output& out);

}  // namespace vexa_cli
