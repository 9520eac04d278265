#include "invocation.hpp"

#include <vexa_embedder/main/command_line/cli.hpp>
#include <vexa_embedder/main/dispatch.hpp>
#include <vexa_embedder/main/output_format.hpp>
#include <vexa_embedder/main/rpc_timeout.hpp>
#include "error_report.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <system_error>
#include <variant>

namespace vexa_cli {

boost::asio::awaitable<int> run_invocation(std::vector<std::string> args, Output& out,
                                           Output& err) {
  ParseOutcome parsed = parse_command_line(args, default_server());
  if (auto* exit = std::get_if<ParseExit>(&parsed)) {
    // Help and usage errors end with the parser's status (0 or 2) even where their text cannot
    // be written: the text goes out on an output of its own, whose failure nothing reports.
    Output target(exit->status == 0 ? out.descriptor() : err.descriptor());
    target.write(exit->text);
    target.flush();
    co_return exit->status;
  }
  // Read once, here; the libraries read no environment of their own for it.
  std::optional<std::string> rpc_timeout;
  if (const char* value = std::getenv(kRpcTimeoutVariable)) rpc_timeout.emplace(value);
  std::optional<std::string> output;
  if (const char* value = std::getenv(kOutputVariable)) output.emplace(value);
  co_return co_await dispatch(std::move(std::get<Cli>(parsed)), out, err, std::move(rpc_timeout),
                              std::move(output));
}

int finish_invocation(std::exception_ptr failure, int status, Output& out, Output& err) {
  out.flush();
  if (!failure && out.failure() != 0) {
    failure = std::make_exception_ptr(
        std::system_error(out.failure(), std::system_category(), "writing standard output"));
  }
  if (!failure) return status;
  return report_failure(ErrorReport::from(failure), out, err);
}

}  // namespace vexa_cli
