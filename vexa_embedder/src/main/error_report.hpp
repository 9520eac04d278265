#pragma once
// The top-level error value: what the entry point prints after "Error: ". A message plus the
// chain of underlying causes, outermost first.

#include <vexa_embedder/main/output.hpp>

#include <exception>
#include <string>
#include <vector>

namespace vexa_cli {

class ErrorReport : public std::exception {
 public:
  explicit ErrorReport(std::string message, std::vector<std::string> causes = {})
      : message_(std::move(message)), causes_(std::move(causes)) {}

  // From any failure: OpenRpcError and JsonError by their display texts, std::system_error as
  // "{description} (os error N)", std::bad_alloc as "Out of memory", other exceptions by
  // what(). Exceptions nested with
  // std::throw_with_nested become the causes.
  static ErrorReport from(const std::exception& error);
  static ErrorReport from(std::exception_ptr error);

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }
  const char* what() const noexcept override { return message_.c_str(); }

  // The message; with causes, a blank line, "Caused by:" and the causes indented by four
  // (numbered "0: ", "1: ", ... when there are several). No final line end.
  std::string render() const;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

// Writes out what `out` holds, then "Error: {report}\n" on `err`; returns the exit status 1. A
// failed write of the report changes nothing.
int report_failure(const ErrorReport& error, Output& out, Output& err);

// The text one exception contributes to a report.
std::string describe_exception(const std::exception& error);

}  // namespace vexa_cli
