#pragma once
// Pieces of the grammar as the completion scripts need them.

#include <vexa_embedder/main/command_line/grammar.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vexa_packaging {

// The two subcommands whose words the completions fill in from the running service.
inline constexpr const vexa_cli::grammar::CommandSpec& kNamespaceList =
    vexa_cli::grammar::kSubcommands[13];
inline constexpr const vexa_cli::grammar::CommandSpec& kNamespaceDelete =
    vexa_cli::grammar::kSubcommands[15];
static_assert(kNamespaceList.name == "ns-list" && kNamespaceDelete.name == "ns-delete");

// "-k", "--top-k": the spellings of one option.
inline std::vector<std::string> spellings(const vexa_cli::grammar::OptionSpec& option) {
  std::vector<std::string> out;
  if (option.short_name != '\0') out.push_back(std::string("-") + option.short_name);
  out.push_back("--" + std::string(option.long_name));
  return out;
}

inline std::string joined(const std::vector<std::string>& words, std::string_view separator) {
  std::string out;
  for (const std::string& word : words) {
    if (!out.empty()) out += separator;
    out += word;
  }
  return out;
}

// Every "@KEY@" of a script template replaced by its value.
inline void replace(std::string& text, std::string_view key, std::string_view value) {
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
    text.replace(at, key.size(), value);
  }
}

// A text inside single quotes in any of the three shells.
inline std::string single_quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace vexa_packaging
