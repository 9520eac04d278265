/*
 * Formats the progress lines as complete strings that carry their own newline, so a sink can write
 * them unchanged.
 */
#include <vexa_proc_sdk/factory/progress.hpp>

namespace vexa_proc_sdk {

std::string started_line(std::string_view name, std::optional<std::int64_t> pid) {
  // Only an empty optional prints as None; a pid of 0 would print as Some(0).
  const std::string shown = pid ? "Some(" + std::to_string(*pid) + ")" : std::string("None");
  return std::string(name) + " started (pid: " + shown + ")\n";
}

std::string already_stopped_line(std::string_view name) {
  return std::string(name) + " is already stopped\n";
}

std::string stopped_line(std::string_view name) {
  return std::string(name) + " stopped\n";
}

}  // namespace vexa_proc_sdk
