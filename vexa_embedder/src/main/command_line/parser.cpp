// The command-line parser: one pass over the words, in the order they come, as users of modern
// command-line tools expect (the first fault met is reported, -h/--help wins when it comes
// first), that yields `Cli`, the help text or the usage error.

#include <openrpc/json/utf8.hpp>
#include <vexa_embedder/main/command_line/cli.hpp>
#include <vexa_embedder/main/command_line/grammar.hpp>
#include "command_fields.hpp"
#include "decimal_int.hpp"
#include "help_screen.hpp"
#include "suggestion.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <tuple>
#include <utility>

namespace vexa_cli {

namespace {

using grammar::CommandSpec;
using grammar::OptionSpec;
using grammar::ValueKind;

// Set when the parse ends early with help or a usage error. Returned rather than thrown: these
// are ordinary outcomes, and the first exception of a process costs more than the whole rest
// of a help run.
using Stop = std::optional<ParseExit>;

// "error: {message}", the tips, the usage line and the pointer to --help, blank lines between.
Stop usage_error(std::string_view message, std::optional<std::string> usage,
                 const std::vector<std::string>& tips = {}) {
  std::string text = "error: ";
  text += message;
  text += "\n\n";
  for (const auto& tip : tips) text += "  tip: " + tip + "\n";
  if (!tips.empty()) text += '\n';
  if (usage) text += "Usage: " + *usage + "\n\n";
  text += "For more information, try '--help'.\n";
  return ParseExit{2, std::move(text)};
}

Stop help_exit(std::string text) {
  return ParseExit{0, std::move(text)};
}

std::string program_name(const std::vector<std::string>& args) {
  if (args.empty()) return std::string{grammar::kProgramName};
  std::string_view path = args.front();
  const auto slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.empty() || !openrpc::json::is_valid_utf8(path)) {
    return std::string{grammar::kProgramName};
  }
  return std::string{path};
}

// 'text'.
std::string quoted(std::string_view text) {
  return "'" + std::string{text} + "'";
}

// "--=x" names no option (the name is empty), so it is a plain word like "x".
bool looks_like_option(std::string_view word) {
  return word.size() > 1 && word.front() == '-' && !word.starts_with("--=");
}

// "-3", "-0.5", "-1e5": a word that an integer option takes as its value rather than as a flag.
bool is_negative_number(std::string_view word) {
  if (word.size() < 2 || word.front() != '-') return false;
  const std::string_view digits = word.substr(1);
  bool seen_dot = false;
  std::optional<std::size_t> e_at;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const char c = digits[i];
    if (c >= '0' && c <= '9') continue;
    if (c == '.' && !seen_dot && !e_at && i > 0) {
      seen_dot = true;
    } else if (c == 'e' && !e_at && i > 0) {
      e_at = i;
    } else {
      return false;
    }
  }
  return !e_at || *e_at != digits.size() - 1;
}

// One option as given: its value (empty for a flag), already read as a number for an integer.
struct Taken {
  const OptionSpec* option;
  std::string text;
  std::int64_t integer = 0;
};

// Fills the field of `owner` that option `taken` stands for, when it is one of `options`;
// `fields` are the fields of `options`, in their order.
template <class Owner, class Fields>
void fill_option(Owner& owner, const Fields& fields, std::span<const OptionSpec> options,
                 Taken& taken) {
  const auto fill = [&](auto& field) {
    using Field = std::remove_reference_t<decltype(field)>;
    if constexpr (std::is_same_v<Field, bool>) {
      field = true;
    } else if constexpr (std::is_same_v<Field, std::int64_t>) {
      field = taken.integer;
    } else {
      field = std::move(taken.text);
    }
  };
  std::apply(
      [&](auto... members) {
        [[maybe_unused]] std::size_t at = 0;  // the index of `members`, counted up
        ((taken.option == &options[at++] ? fill(owner.*members) : void()), ...);
      },
      fields);
}

// Alternative I of `Commands`, whose subcommand was given, built from its words. Its fields
// start at their initial values, which are the grammar's defaults (checked where the fields
// are split).
template <std::size_t I>
Commands build_command(std::vector<std::string>& positionals, std::vector<Taken>& options) {
  CommandAt<I> command{};
  std::apply(
      [&](auto... members) {
        [[maybe_unused]] std::size_t at = 0;  // the index of `members`, counted up
        ((command.*members = std::move(positionals[at++])), ...);
      },
      positional_fields<I>());
  for (Taken& taken : options) {
    fill_option(command, option_fields<I>(), grammar::kSubcommands[I].options, taken);
  }
  return command;
}

using CommandBuilder = Commands (*)(std::vector<std::string>&, std::vector<Taken>&);

// kSubcommands[i] is built as alternative i of `Commands`.
template <std::size_t... I>
constexpr std::array<CommandBuilder, sizeof...(I)> command_builders(std::index_sequence<I...>) {
  return {&build_command<I>...};
}
constexpr auto kCommandBuilders =
    command_builders(std::make_index_sequence<std::variant_size_v<Commands>>{});

class Parser {
 public:
  Parser(const std::vector<std::string>& args, std::string_view server_default)
      : args_(args), server_default_(server_default), bin_(program_name(args)) {}

  ParseOutcome run() {
    for (index_ = 1; index_ < args_.size(); ++index_) {
      if (Stop stop = take_word(args_[index_])) return std::move(*stop);
    }
    if (command_ && positionals_.size() < command_->positionals.size()) {
      std::string message = "the following required arguments were not provided:";
      for (std::size_t i = positionals_.size(); i < command_->positionals.size(); ++i) {
        message += "\n  <" + std::string{command_->positionals[i].value_name} + ">";
      }
      return std::move(*usage_error(message, focused_usage(command_, bin_, used())));
    }
    return build();
  }

 private:
  Cli build() {
    Cli cli;
    cli.server = std::string{server_default_};  // the computed default of --server
    for (Taken& taken : program_options_) {
      fill_option(cli, kProgramOnlyFields, grammar::kProgramOnlyOptions, taken);
      fill_option(cli, kGlobalFields, grammar::kGlobalOptions, taken);
    }
    // After the subcommand, so that an option given there wins over the same one given before.
    for (Taken& taken : command_options_) {
      fill_option(cli, kGlobalFields, grammar::kGlobalOptions, taken);
    }
    if (command_) {
      const auto index = static_cast<std::size_t>(command_ - grammar::kSubcommands.data());
      cli.command = kCommandBuilders[index](positionals_, command_options_);
    }
    return cli;
  }

  Stop take_word(const std::string& word) {
    if (Stop stop = require_utf8(word)) return stop;
    if (trailing_) return take_positional(word);
    if (word == "--") {
      trailing_ = true;
      return std::nullopt;
    }
    if (looks_like_option(word)) {
      return word.starts_with("--") ? take_long(word) : take_shorts(word);
    }
    if (!command_) return take_command_word(word);
    return take_positional(word);
  }

  // The options a level accepts, in this order: its own, the global ones, help.
  template <class Match>
  static const OptionSpec* find_option(const CommandSpec* command, Match matches) {
    const std::span<const OptionSpec> own =
        command ? command->options : std::span<const OptionSpec>{grammar::kProgramOnlyOptions};
    for (const auto& option : own) {
      if (matches(option)) return &option;
    }
    for (const auto& option : grammar::kGlobalOptions) {
      if (matches(option)) return &option;
    }
    return matches(grammar::kHelp) ? &grammar::kHelp : nullptr;
  }

  const OptionSpec* find_long(std::string_view name) const {
    return find_option(command_,
                       [&](const OptionSpec& option) { return option.long_name == name; });
  }

  const OptionSpec* find_short(char name) const {
    return find_option(command_, [&](const OptionSpec& option) {
      return option.short_name != '\0' && option.short_name == name;
    });
  }

  // The options given on the current level, in order.
  std::vector<const OptionSpec*> used() const {
    std::vector<const OptionSpec*> options;
    for (const Taken& taken : level()) options.push_back(taken.option);
    return options;
  }

  std::vector<Taken>& level() { return command_ ? command_options_ : program_options_; }
  const std::vector<Taken>& level() const { return command_ ? command_options_ : program_options_; }

  std::string usage_here() const { return full_usage(command_, bin_); }

  // The usage for a fault after some arguments were taken: the focused form once anything was
  // given on this level, the full form before.
  std::string usage_after_progress() const {
    if (level().empty() && positionals_.empty()) return usage_here();
    return focused_usage(command_, bin_, used());
  }

  Stop require_utf8(std::string_view word) const {
    if (openrpc::json::is_valid_utf8(word)) return std::nullopt;
    return usage_error("invalid UTF-8 was detected in one or more arguments", usage_here());
  }

  static std::vector<std::string_view> long_names(const CommandSpec* command) {
    std::vector<std::string_view> names;
    find_option(command, [&](const OptionSpec& option) {
      names.push_back(option.long_name);
      return false;
    });
    return names;
  }

  // For a mistyped option before the subcommand: the closest option of a subcommand named
  // later on the line, as "clear --force".
  std::optional<std::string> later_command_option(std::string_view typed) const {
    std::optional<std::string> best;
    std::size_t best_at = args_.size();
    for (const auto& sub : grammar::kSubcommands) {
      const auto named =
          std::find(args_.begin() + static_cast<std::ptrdiff_t>(index_) + 1, args_.end(), sub.name);
      if (named == args_.end()) continue;
      const auto names = long_names(&sub);
      const auto similar = similar_names(typed, names);
      const auto at = static_cast<std::size_t>(named - args_.begin());
      if (!similar.empty() && at < best_at) {
        best_at = at;
        best = std::string{sub.name} + " --" + std::string{similar.back()};
      }
    }
    return best;
  }

  Stop unknown_long(std::string_view word) const {
    const std::string name{word.substr(0, word.find('='))};
    const std::string message = "unexpected argument '" + name + "' found";
    const std::string_view typed = std::string_view{name}.substr(2);
    const auto names = long_names(command_);
    const auto similar = similar_names(typed, names);
    if (!similar.empty()) {
      // The usage names the option meant, as if it had been given.
      std::vector<const OptionSpec*> meant = used();
      meant.push_back(find_long(similar.back()));
      return usage_error(message, focused_usage(command_, bin_, meant),
                         {"a similar argument exists: '--" + std::string{similar.back()} + "'"});
    }
    if (!command_) {
      if (auto later = later_command_option(typed)) {
        return usage_error(message, usage_after_progress(), {"'" + *later + "' exists"});
      }
    }
    return usage_error(message, usage_after_progress(), value_tip(name));
  }

  // The word is valid UTF-8 by now, so the error names the whole character at `at`.
  Stop unknown_short(std::string_view word, std::size_t at) const {
    std::string name{"-"};
    name += word.substr(at, openrpc::json::decode_utf8(word, at).length);
    return usage_error("unexpected argument '" + name + "' found", usage_here(), value_tip(name));
  }

  // Where a positional argument could take a word that looks like an option, how to pass it.
  std::vector<std::string> value_tip(const std::string& name) const {
    if (!command_ || command_->positionals.empty()) return {};
    return {"to pass '" + name + "' as a value, use '-- " + name + "'"};
  }

  Stop take_long(std::string_view word) {
    const std::string_view body = word.substr(2);
    const auto equals = body.find('=');
    const OptionSpec* option = find_long(body.substr(0, equals));
    if (!option) return unknown_long(word);
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = body.substr(equals + 1);
    return take_option(*option, attached);
  }

  Stop take_shorts(std::string_view word) {
    for (std::size_t at = 1; at < word.size(); ++at) {
      const OptionSpec* option = find_short(word[at]);
      if (!option) return unknown_short(word, at);
      if (option->kind == ValueKind::Flag) {
        if (Stop stop = take_option(*option, std::nullopt)) return stop;
        continue;
      }
      std::optional<std::string_view> attached;
      std::string_view rest = word.substr(at + 1);
      if (!rest.empty()) {
        if (rest.front() == '=') rest.remove_prefix(1);
        attached = rest;
      }
      return take_option(*option, attached);
    }
    return std::nullopt;
  }

  // The value of an option that did not carry one: the next word, unless that word is itself
  // an option. "--" before the value lets the value start with '-'.
  Stop next_value(const OptionSpec& option, std::string& value) {
    std::size_t next = index_ + 1;
    bool escaped = false;
    if (next < args_.size() && args_[next] == "--") {
      trailing_ = true;
      escaped = true;
      ++next;
    }
    if (next >= args_.size()) return missing_value(option);
    const std::string& word = args_[next];
    if (Stop stop = require_utf8(word)) return stop;
    if (!escaped && looks_like_option(word) &&
        !(option.kind == ValueKind::Integer && is_negative_number(word))) {
      if (word.starts_with("--")) {
        const std::string_view name = std::string_view{word}.substr(2, word.find('=') - 2);
        return find_long(name) ? missing_value(option) : unknown_long(word);
      }
      return find_short(word[1]) ? missing_value(option) : unknown_short(word, 1);
    }
    index_ = next;
    value = word;
    return std::nullopt;
  }

  Stop missing_value(const OptionSpec& option) const {
    return usage_error(
        "a value is required for '" + option_label(option) + "' but none was supplied",
        usage_here());
  }

  Stop take_option(const OptionSpec& option, std::optional<std::string_view> attached) {
    if (&option == &grammar::kHelp && !attached) {
      return help_exit(render_help(command_, bin_, server_default_));
    }
    if (option.kind == ValueKind::Flag) {
      if (attached) {
        return usage_error("unexpected value '" + std::string{*attached} + "' for '" +
                               option_label(option) + "' found; no more were expected",
                           usage_here());
      }
      if (Stop stop = refuse_repeat(option)) return stop;
      level().push_back({&option, {}});
      return std::nullopt;
    }
    Taken taken{&option, {}};
    if (attached) {
      taken.text = *attached;
    } else if (Stop stop = next_value(option, taken.text)) {
      return stop;
    }
    if (Stop stop = refuse_repeat(option)) return stop;
    if (option.kind == ValueKind::Integer) {
      const auto parsed = parse_decimal_i64(taken.text);
      if (const auto* fault = std::get_if<std::string_view>(&parsed)) {
        return usage_error("invalid value '" + taken.text + "' for '" + option_label(option) +
                               "': " + std::string{*fault},
                           usage_here());
      }
      taken.integer = std::get<std::int64_t>(parsed);
    }
    level().push_back(std::move(taken));
    return std::nullopt;
  }

  Stop refuse_repeat(const OptionSpec& option) const {
    const auto& taken = level();
    if (std::none_of(taken.begin(), taken.end(),
                     [&](const Taken& t) { return t.option == &option; })) {
      return std::nullopt;
    }
    return usage_error("the argument '" + option_label(option) + "' cannot be used multiple times",
                       usage_here());
  }

  static const CommandSpec* find_command(std::string_view name) {
    for (const auto& sub : grammar::kSubcommands) {
      if (sub.name == name) return &sub;
    }
    return nullptr;
  }

  Stop take_command_word(const std::string& word) {
    if (word == grammar::kHelpCommandName) return help_command();
    command_ = find_command(word);
    if (!command_) return unknown_command(word);
    return std::nullopt;
  }

  Stop unknown_command(const std::string& word) const {
    std::vector<std::string_view> names;
    names.reserve(std::size(grammar::kSubcommands) + 1);
    for (const auto& sub : grammar::kSubcommands) names.push_back(sub.name);
    names.push_back(grammar::kHelpCommandName);
    const auto similar = similar_names(word, names);
    std::vector<std::string> tips;
    if (similar.size() == 1) {
      tips.push_back("a similar subcommand exists: '" + std::string{similar.front()} + "'");
    } else if (!similar.empty()) {
      std::string tip = "some similar subcommands exist: ";
      for (std::size_t i = 0; i < similar.size(); ++i) {
        if (i) tip += ", ";
        tip += quoted(similar[i]);
      }
      tips.push_back(std::move(tip));
    }
    return usage_error("unrecognized subcommand '" + word + "'", usage_here(), tips);
  }

  Stop take_positional(const std::string& word) {
    if (!command_) {
      // After "--" on the program level: only a subcommand could have been meant.
      if (word == grammar::kHelpCommandName || find_command(word)) {
        return usage_error(
            "unexpected argument '" + word + "' found", usage_here(),
            {"subcommand '" + word + "' exists; to use it, remove the '--' before it"});
      }
      return unknown_command(word);
    }
    if (positionals_.size() >= command_->positionals.size()) {
      return usage_error("unexpected argument '" + word + "' found", usage_here());
    }
    positionals_.push_back(word);
    return std::nullopt;
  }

  // `help`, `help COMMAND` and `help help`.
  Stop help_command() const {
    const std::size_t first = index_ + 1;
    if (first >= args_.size()) return help_exit(render_help(nullptr, bin_, server_default_));
    const std::string& name = args_[first];
    if (Stop stop = require_utf8(name)) return stop;
    // The words after `help` are all subcommand names, options included: `help --foo` names
    // no subcommand.
    const CommandSpec* named = find_command(name);
    if (!named && name != grammar::kHelpCommandName) {
      return usage_error("unrecognized subcommand '" + name + "'", full_usage(nullptr, bin_));
    }
    if (first + 1 < args_.size()) {
      const std::string& extra = args_[first + 1];
      if (Stop stop = require_utf8(extra)) return stop;
      return usage_error("unrecognized subcommand '" + extra + "'",
                         named ? full_usage(named, bin_) : help_command_usage(bin_));
    }
    if (!named) return help_exit(render_help_command_help(bin_));
    return help_exit(render_help(named, bin_, server_default_));
  }

  const std::vector<std::string>& args_;
  std::string_view server_default_;
  std::string bin_;  // the program name for usage lines
  std::size_t index_ = 1;
  const CommandSpec* command_ = nullptr;  // the subcommand, once its name was met
  std::vector<Taken> program_options_;    // the options given before the subcommand, in order
  std::vector<Taken> command_options_;    // the options given after it, in order
  std::vector<std::string> positionals_;  // the subcommand's positional arguments
  bool trailing_ = false;                 // after "--": only positional arguments follow
};

}  // namespace

ParseOutcome parse_command_line(const std::vector<std::string>& args,
                                std::string_view default_server) {
  return Parser{args, default_server}.run();
}

}  // namespace vexa_cli
