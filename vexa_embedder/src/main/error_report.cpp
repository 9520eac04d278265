/*
 * Turns exceptions into a message with a list of causes and prints the result as the final error
 * text. The conversion picks a text for the outer exception by its dynamic type, then walks the
 * nested exceptions inward and appends one text for each. Rendering only formats the strings
 * collected by then, so a report stays usable after the original exception is gone.
 */
#include "error_report.hpp"

#include <openrpc/error/open_rpc_error.hpp>
#include <openrpc/util/os_error.hpp>

#include <new>
#include <string_view>
#include <system_error>
#include <utility>

namespace vexa_cli {

namespace {

std::string describe_system_error(const std::system_error& error) {
  const std::error_code& code = error.code();
  if (openrpc::is_os_error(code)) return openrpc::os_error_text(code.value());
  return code.message();
}

// Recurses while each exception carries a nested one, so causes run from outermost to innermost.
// When nothing is nested the rethrow does nothing and the recursion ends; a cause that is not a
// std::exception also ends it, as it cannot be inspected further.
void collect_causes(const std::exception& error, std::vector<std::string>& causes) {
  try {
    std::rethrow_if_nested(error);
  } catch (const std::exception& inner) {
    causes.push_back(describe_exception(inner));
    collect_causes(inner, causes);
  } catch (...) {
    causes.emplace_back("unknown error");
  }
}

// Continuation lines of a multi-line cause line up under its first line.
void append_indented(std::string& out, std::string_view text, std::size_t indent) {
  std::size_t start = 0;
  while (true) {
    const auto end = text.find('\n', start);
    // On the last line end is npos, and substr clamps the oversized count to the rest of the text.
    out += text.substr(start, end - start);
    if (end == std::string_view::npos) return;
    out += '\n';
    out.append(indent, ' ');
    start = end + 1;
  }
}

}  // namespace

std::string describe_exception(const std::exception& error) {
  // Pointer casts yield null on a mismatch, so each test falls through to the next, with what() as
  // the last resort.
  if (const auto* report = dynamic_cast<const ErrorReport*>(&error)) return report->message();
  if (const auto* rpc = dynamic_cast<const openrpc::OpenRpcError*>(&error)) return rpc->display();
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) {
    return describe_system_error(*system);
  }
  // Where no step said what ran out (the transport does for an answer).
  if (dynamic_cast<const std::bad_alloc*>(&error)) return "Out of memory";
  // JsonError's what() is already "{message} at line L column C".
  return error.what();
}

ErrorReport ErrorReport::from(const std::exception& error) {
  if (const auto* report = dynamic_cast<const ErrorReport*>(&error)) {
    // An existing report keeps its own causes first; exceptions nested around it are added after
    // them.
    std::vector<std::string> causes = report->causes();
    collect_causes(error, causes);
    return ErrorReport{report->message(), std::move(causes)};
  }
  std::vector<std::string> causes;
  collect_causes(error, causes);
  return ErrorReport{describe_exception(error), std::move(causes)};
}

ErrorReport ErrorReport::from(std::exception_ptr error) {
  try {
    // The pointer must not be null; finish_invocation returns earlier when there is no failure.
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return from(e);
  } catch (...) {
    return ErrorReport{"unknown error"};
  }
}

int report_failure(const ErrorReport& error, Output& out, Output& err) {
  // Pending results go out before the error text, so they are not printed after it.
  out.flush();
  err.write("Error: " + error.render() + "\n");
  err.flush();
  return 1;
}

std::string ErrorReport::render() const {
  std::string out = message_;
  if (causes_.empty()) return out;
  out += "\n\nCaused by:";
  if (causes_.size() == 1) {
    out += "\n    ";
    append_indented(out, causes_.front(), 4);
    return out;
  }
  for (std::size_t i = 0; i < causes_.size(); ++i) {
    // The number is right-aligned in five columns; continuation lines start after "    0: ".
    const std::string number = std::to_string(i);
    out += '\n';
    // Sizes are unsigned, so the subtraction is guarded against numbers longer than five digits.
    // Index 0 gets 4 spaces, and with the digit and ": " its text starts at column 7, the indent
    // passed below.
    out.append(number.size() < 5 ? 5 - number.size() : 0, ' ');
    out += number;
    out += ": ";
    append_indented(out, causes_[i], 7);
  }
  return out;
}

}  // namespace vexa_cli
