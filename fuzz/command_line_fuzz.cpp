// The command-line parser fed with argument vectors: the input split at NUL bytes into words,
// the first word being the program name. Properties:
// - the outcome is a Cli or a ParseExit with status 0 (help) or 2 (usage error); no exception;
// - an exit text ends with a line feed, and a usage error's text starts with "error: ";
// - parsing the same words again gives the same outcome.

#include <vexa_embedder/main/command_line/cli.hpp>
#include "fuzz_check.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

constexpr std::string_view kDefaultServer = "/run/x/vexa_embedder/rpc.sock";

bool same(const vexa_cli::ParseOutcome& a, const vexa_cli::ParseOutcome& b) {
  if (a.index() != b.index()) return false;
  if (const auto* cli = std::get_if<vexa_cli::Cli>(&a)) return *cli == std::get<vexa_cli::Cli>(b);
  const auto& x = std::get<vexa_cli::ParseExit>(a);
  const auto& y = std::get<vexa_cli::ParseExit>(b);
  return x.status == y.status && x.text == y.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vexa_fuzz::ExactCopy copy(data, size);
  const std::string_view input = copy.view();
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = input.find('\0', start);
    words.emplace_back(input.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  const vexa_cli::ParseOutcome outcome = vexa_cli::parse_command_line(words, kDefaultServer);
  if (const auto* exit = std::get_if<vexa_cli::ParseExit>(&outcome)) {
    FUZZ_CHECK(exit->status == 0 || exit->status == 2, std::to_string(exit->status));
    FUZZ_CHECK(exit->text.ends_with('\n'), exit->text);
    if (exit->status == 2) FUZZ_CHECK(exit->text.starts_with("error: "), exit->text);
  }
  FUZZ_CHECK(same(vexa_cli::parse_command_line(words, kDefaultServer), outcome), "");
  return 0;
}
