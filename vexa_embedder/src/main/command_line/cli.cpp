/*
 * Turns the argument vector into a `Cli`, or into a `ParseExit` that ends the run. The scan goes
 * first and its faults return at once; otherwise its canonical words go to a CLI11 app built for
 * this one call from the grammar tables. The parser writes raw text into a local `Fields`, and
 * only after a successful parse are numbers converted and the matching `Commands` alternative
 * built. The server default comes from the caller, and `default_server()` offers one computed from
 * the environment.
 */
#include "main/command_line/cli.hpp"

#include "main/command_line/argument_scan.hpp"
#include "main/command_line/decimal_int.hpp"
#include "main/lifecycle/embedder_sockets.hpp"
#include "main/command_line/grammar.hpp"

#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>

#include <algorithm>
#include <cstdlib>

namespace vexa_cli {

namespace {

using grammar::ValueKind;

// Where the parser puts what it read. One set of subcommand fields serves all subcommands:
// only one of them is ever given.
struct Fields {
  bool start = false;
  bool stop = false;
  std::string server;
  std::string namespace_;
  std::string command_server;
  std::string command_namespace;
  std::string text, query, id, docs, name;
  // Kept as text so that a grammar default and a typed value take the same path through integer().
  std::string top_k, count;
  bool force = false;
};

// Any value name not matched here shares `name`, so a new kind of positional needs its own branch.
std::string* positional_field(Fields& fields, std::string_view value_name) {
  if (value_name == "TEXT") return &fields.text;
  if (value_name == "QUERY") return &fields.query;
  if (value_name == "ID") return &fields.id;
  if (value_name == "DOCS") return &fields.docs;
  return &fields.name;
}

// Accepts what parse_decimal_i64 does, so "+5" gives 5. The throw is not a CLI::ParseError and
// happens outside the try block of parse_command_line, so it reaches that function's caller.
std::int64_t integer(const std::string& text) {
  // The scan has already checked the text; a fault here would be a bug in it.
  const auto parsed = parse_decimal_i64(text);
  if (const auto* value = std::get_if<std::int64_t>(&parsed)) return *value;
  throw std::logic_error("unchecked integer argument: " + text);
}

// The case numbers are positions in grammar::kSubcommands, so reordering that table means
// renumbering here. Index 15 and anything unlisted take the default branch.
Commands make_command(int index, const Fields& f) {
  switch (index) {
    case 0:
      return Health{};
    case 1:
      return Stats{};
    case 2:
      return Embed{f.text};
    case 3:
      return Search{f.query, integer(f.top_k)};
    case 4:
      return Add{f.id, f.text};
    case 5:
      return Delete{f.id};
    case 6:
      return Count{};
    case 7:
      return Clear{f.force};
    case 8:
      return Rerank{f.query, f.docs, integer(f.top_k)};
    case 9:
      return CorpusDownload{};
    case 10:
      return CorpusStats{};
    case 11:
      return CorpusLoad{integer(f.count)};
    case 12:
      return Benchmark{integer(f.top_k)};
    case 13:
      return NamespaceList{};
    case 14:
      return NamespaceCreate{f.name};
    default:
      return NamespaceDelete{f.name};
  }
}

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& args,
                                std::string_view default_server) {
  ScanOutcome scanned = scan_arguments(args, default_server);
  if (auto* exit = std::get_if<ParseExit>(&scanned)) return std::move(*exit);
  // Refers into `scanned`, which must therefore live until the end of the function.
  const CanonicalArgs& canonical = std::get<CanonicalArgs>(scanned);

  Fields fields;
  CLI::App app{std::string{grammar::kAbout}, canonical.bin};
  // Called without arguments, this removes CLI11's built-in help option; help is answered by the
  // scan.
  app.set_help_flag();
  app.add_flag("--start", fields.start);
  app.add_flag("--stop", fields.stop);
  CLI::Option* server = app.add_option("-s,--server", fields.server);
  CLI::Option* namespace_ = app.add_option("-n,--namespace", fields.namespace_);

  // Only the subcommand that was given is declared: the scan has already matched the name, and
  // building the other fifteen would only cost start-up time.
  CLI::App* sub = nullptr;
  CLI::Option* command_server = nullptr;
  CLI::Option* command_namespace = nullptr;
  if (canonical.command >= 0) {
    const auto& spec = grammar::kSubcommands[static_cast<std::size_t>(canonical.command)];
    sub = app.add_subcommand(std::string{spec.name}, std::string{spec.help});
    sub->set_help_flag();
    for (const auto& positional : spec.positionals) {
      sub->add_option(std::string{positional.value_name},
                      *positional_field(fields, positional.value_name))
          ->required();
    }
    for (const auto& option : spec.options) {
      const std::string names =
          std::string{'-', option.short_name} + ",--" + std::string{option.long_name};
      if (option.kind == ValueKind::Flag) {
        sub->add_flag(names, fields.force);
      } else {
        std::string& field = option.value_name == "COUNT" ? fields.count : fields.top_k;
        // Set before parsing because the parser writes the field only when the option is given; an
        // omitted --top-k thus leaves the grammar's default text for integer().
        field = std::string{option.default_value};
        sub->add_option(names, field);
      }
    }
    // Separate fields and option handles from the program-level pair, so the counts below can tell
    // on which side of the subcommand an option stood.
    command_server = sub->add_option("-s,--server", fields.command_server);
    command_namespace = sub->add_option("-n,--namespace", fields.command_namespace);
  }

  std::vector<std::string> words = canonical.words();
  // CLI11's vector overload of parse() takes the words without the program name and in reverse,
  // since it consumes them from the back: {bin, "embed", "--", "hi"} becomes {"hi", "--",
  // "embed"}.
  words.erase(words.begin());
  std::reverse(words.begin(), words.end());
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    return ParseExit{
        2, "error: " + std::string{error.what()} + "\n\nFor more information, try '--help'.\n"};
  }

  Cli cli;
  cli.start = fields.start;
  cli.stop = fields.stop;
  // An option given after the subcommand wins over the same option given before it.
  if (command_server && command_server->count() > 0) {
    cli.server = fields.command_server;
  } else if (server->count() > 0) {
    cli.server = fields.server;
  } else {
    cli.server = std::string{default_server};
  }
  if (command_namespace && command_namespace->count() > 0) {
    cli.namespace_ = fields.command_namespace;
  } else if (namespace_->count() > 0) {
    cli.namespace_ = fields.namespace_;
  }
  // Without a subcommand `command` stays empty, and make_command never sees the index -1.
  if (sub && sub->parsed()) cli.command = make_command(canonical.command, fields);
  return cli;
}

std::string default_server_socket(const char* socket_dir, const char* home) {
  return embedder_server_socket(vexa_proc_sdk::service_socket_dir(
      vexa_proc_sdk::utf8_value(socket_dir), vexa_proc_sdk::utf8_value(home)));
}

const std::string& default_server() {
  // Initialised once, so later changes to the environment have no effect, and the returned
  // reference stays valid until static destruction.
  static const std::string value =
      default_server_socket(std::getenv("VEXA_SOCKET_DIR"), std::getenv("HOME"));
  return value;
}

}  // namespace vexa_cli
