#pragma once
// The progress lines of the factory operations and where they go.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_proc_sdk {

// Receives each progress line, newline included (the program hands them to standard output).
using ProgressSink = std::function<void(std::string_view line)>;

// "{name} started (pid: Some(4242))\n", or "(pid: None)" when the pid is unknown.
std::string started_line(std::string_view name, std::optional<std::int64_t> pid);
std::string already_stopped_line(std::string_view name);
std::string stopped_line(std::string_view name);

}  // namespace vexa_proc_sdk
