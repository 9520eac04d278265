#pragma once
// The operation of one invocation and how its outcome becomes the exit status.

#include <vexa_embedder/main/output.hpp>

#include <boost/asio/awaitable.hpp>

#include <exception>
#include <string>
#include <vector>

namespace vexa_cli {

// Parses `args` (program name first) and dispatches. Help and usage errors are printed here
// and give 0 and 2; other failures are thrown.
boost::asio::awaitable<int> run_invocation(std::vector<std::string> args, Output& out, Output& err);

// The exit status for the operation's outcome. A failure is printed as "Error: {report}" on
// `err` after what `out` holds has been written out; so is a failed write of the results
// (a reader that went away is not a failure).
int finish_invocation(std::exception_ptr failure, int status, Output& out, Output& err);

}  // namespace vexa_cli
