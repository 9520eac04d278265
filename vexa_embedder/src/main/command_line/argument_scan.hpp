#pragma once
// A first pass over the argument vector that checks it against the grammar in the order the
// words come, as users of modern command-line tools expect (the first fault met is reported,
// -h/--help wins when it comes first), and rewrites it into one canonical spelling for the
// parser: every option as "--long" followed by its value as a separate word, the positional
// arguments last after "--". The canonical form sidesteps the parser's own readings of words
// such as "-k=5", "--top-k=" or "++".

#include "main/command_line/cli.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexa_cli {

struct CanonicalArgs {
  std::string bin;                       // the program name for usage lines
  int command = -1;                      // index into grammar::kSubcommands; -1 for none
  std::vector<std::string> before;       // options given before the subcommand
  std::vector<std::string> after;        // options given after it
  std::vector<std::string> positionals;  // the subcommand's positional arguments

  // Program name, `before`, then the subcommand name, `after`, "--" and `positionals`.
  std::vector<std::string> words() const;
};

using ScanOutcome = std::variant<CanonicalArgs, ParseExit>;

ScanOutcome scan_arguments(const std::vector<std::string>& args, std::string_view server_default);

}  // namespace vexa_cli
