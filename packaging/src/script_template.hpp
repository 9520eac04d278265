#pragma once
// The keys of the completion scripts' templates, each filled in the same way.

#include <vexa_embedder/main/command_line/grammar.hpp>
#include <vexa_embedder/main/output_format.hpp>
#include "line_rule.hpp"
#include "namespace_listing.hpp"
#include "shell_words.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {

// `script` with @PROGRAM@, @RULE@ (the line rule, single-quoted), @NS_LIST@, @SHELL_TIMEOUT@,
// @ENVIRONMENT@ ("VEXA_RPC_TIMEOUT=1 VEXA_OUTPUT=json") and @NAMES@ (the awk program that reads
// the names, single-quoted) filled.
inline std::string filled_script(std::string_view script) {
  std::string out(script);
  replace(out, "@NS_LIST@", kNamespaceList.name);
  replace(out, "@SHELL_TIMEOUT@", kShellTimeoutSeconds);
  replace(out, "@ENVIRONMENT@",
          std::string(kRpcTimeoutVariable) + "=" + std::string(kRpcTimeoutSeconds) + " " +
              vexa_cli::kOutputVariable + "=" + std::string(vexa_cli::kJsonOutput));
  replace(out, "@NAMES@", single_quoted(kNamespaceNamesAwk.substr(1)));
  replace(out, "@PROGRAM@", vexa_cli::grammar::kProgramName);
  replace(out, "@RULE@", single_quoted(line_rule_program()));
  return out;
}

// A generated completion script for `shell`: `first_lines` (each ended by a line feed), the
// comment that says how it was made, and `script` filled.
inline std::string completion_script(std::string_view first_lines, std::string_view shell,
                                     std::string_view script) {
  std::string out(first_lines);
  out.append("# ").append(shell).append(" completion for ");
  out.append(vexa_cli::grammar::kProgramName);
  out += "\n# Generated from the program's command-line grammar; do not edit.\n";
  return out + filled_script(script);
}

}  // namespace vexa_packaging
