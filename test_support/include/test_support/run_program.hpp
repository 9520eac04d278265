#pragma once
// Runs a program to completion and captures what it printed, for end-to-end tests.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number when killed by a signal
};

struct RunOptions {
  // Environment changes: a value sets the variable, std::nullopt removes it. Everything else
  // is inherited.
  std::map<std::string, std::optional<std::string>> env;
  std::optional<std::string> input;  // standard input; /dev/null when absent
  bool close_stdout_early = false;   // close the read end of stdout after the first read
};

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      const RunOptions& options = {});

}  // namespace test_support
