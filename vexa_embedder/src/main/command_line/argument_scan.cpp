/*
 * Turns the raw argument list into CanonicalArgs, or into a ParseExit holding help text or a usage
 * error. Scanner::run feeds the words in order to take_word, which sorts them into options,
 * subcommand and positionals, depending on whether a subcommand was seen (command_) and whether
 * "--" was passed (trailing_). Options are looked up in the grammar tables of the current level
 * and stored under their long names, with values as separate words. The first Stop a step returns
 * ends the scan, so one fault is reported per run. CanonicalArgs::words joins the stored parts in
 * a fixed order.
 */
#include "main/command_line/argument_scan.hpp"

#include "json/utf8.hpp"
#include "main/command_line/decimal_int.hpp"
#include "main/command_line/grammar.hpp"
#include "main/command_line/help_screen.hpp"
#include "main/command_line/suggestion.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace vexa_cli {

namespace {

using grammar::CommandSpec;
using grammar::OptionSpec;
using grammar::ValueKind;

// Set when the scan ends early with help or a usage error. Returned rather than thrown: these
// are ordinary outcomes, and the first exception of a process costs more than the whole rest
// of a help run.
using Stop = std::optional<ParseExit>;

// "error: {message}", the tips, the usage line and the pointer to --help, blank lines between.
Stop usage_error(std::string message, std::optional<std::string> usage,
                 const std::vector<std::string>& tips = {}) {
  std::string text = "error: " + message + "\n\n";
  for (const auto& tip : tips) text += "  tip: " + tip + "\n";
  if (!tips.empty()) text += '\n';
  if (usage) text += "Usage: " + *usage + "\n\n";
  text += "For more information, try '--help'.\n";
  return ParseExit{2, std::move(text)};
}

Stop help_exit(std::string text) {
  return ParseExit{0, std::move(text)};
}

// The last path component of the first argument: "/usr/bin/tool" gives "tool". An empty list, a
// path ending in '/' or a name that is not UTF-8 falls back to kProgramName, as the name goes into
// help and usage texts.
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

// 'text'. Appended piece by piece: `"'" + std::string{...}` trips a false -Wrestrict warning of
// GCC 12.
std::string quoted(std::string_view text) {
  std::string out{"'"};
  out += text;
  out += '\'';
  return out;
}

// "--=x" names no option (the name is empty), so it is a plain word like "x".
bool looks_like_option(std::string_view word) {
  // A lone "-" is a plain word too. "--" itself passes this test, so callers handle it first.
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
    // A dot or an 'e' needs a digit before it, so "-.5" is refused, and no dot may follow the 'e'.
    // "-1e-5" is refused as well, since no sign is accepted after the 'e'.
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

// The length of the UTF-8 character that starts with `lead`, so errors name a whole character.
std::size_t char_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The state of one pass over the arguments. It keeps a reference to `args` and a view of
// `server_default`, which must outlive it, and run() moves the result out, so an object serves for
// a single run.
class Scanner {
 public:
  Scanner(const std::vector<std::string>& args, std::string_view server_default)
      : args_(args), server_default_(server_default) {
    result_.bin = program_name(args);
  }

  ScanOutcome run() {
    // index_ is a member because next_value moves it onto a word taken as a value; the increment
    // then steps past that word.
    for (index_ = 1; index_ < args_.size(); ++index_) {
      if (Stop stop = take_word(args_[index_])) return std::move(*stop);
    }
    // Positionals fill up in order, so the missing ones are those from positionals.size() on: with
    // one given of two, only the second is listed. A line without a subcommand is not checked
    // here.
    if (command_ && result_.positionals.size() < command_->positionals.size()) {
      std::string message = "the following required arguments were not provided:";
      for (std::size_t i = result_.positionals.size(); i < command_->positionals.size(); ++i) {
        message += "\n  <" + std::string{command_->positionals[i].value_name} + ">";
      }
      return std::move(
          *usage_error(std::move(message), focused_usage(command_, result_.bin, used_)));
    }
    return std::move(result_);
  }

 private:
  Stop take_word(const std::string& word) {
    // Checked before anything else, because later messages copy the word into their text.
    if (Stop stop = require_utf8(word)) return stop;
    // Comes before the test for "--", so a second "--" is an ordinary positional.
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

  // The options a level accepts: its own, the global ones, help.
  static std::vector<const OptionSpec*> options_of(const CommandSpec* command) {
    // The pointers lead into the grammar tables themselves, and mark_used and take_option compare
    // them by address, so the loops must bind by reference. Lookups return the first match, so an
    // option of the level would win over a global one of the same name.
    std::vector<const OptionSpec*> options;
    if (command) {
      for (const auto& option : command->options) options.push_back(&option);
    } else {
      for (const auto& option : grammar::kProgramOnlyOptions) options.push_back(&option);
    }
    for (const auto& option : grammar::kGlobalOptions) options.push_back(&option);
    options.push_back(&grammar::kHelp);
    return options;
  }

  std::vector<const OptionSpec*> options_here() const { return options_of(command_); }

  const OptionSpec* find_long(std::string_view name) const {
    for (const OptionSpec* option : options_here()) {
      if (option->long_name == name) return option;
    }
    return nullptr;
  }

  const OptionSpec* find_short(char name) const {
    for (const OptionSpec* option : options_here()) {
      if (option->short_name != '\0' && option->short_name == name) return option;
    }
    return nullptr;
  }

  std::string usage_here() const { return full_usage(command_, result_.bin); }

  // The usage for a fault after some arguments were taken: the focused form once anything was
  // given on this level, the full form before.
  std::string usage_after_progress() const {
    if (used_.empty() && result_.positionals.empty()) return usage_here();
    return focused_usage(command_, result_.bin, used_);
  }

  Stop require_utf8(std::string_view word) const {
    if (openrpc::json::is_valid_utf8(word)) return std::nullopt;
    return usage_error("invalid UTF-8 was detected in one or more arguments", usage_here());
  }

  static std::vector<std::string_view> long_names(const CommandSpec* command) {
    std::vector<std::string_view> names;
    for (const OptionSpec* option : options_of(command)) names.push_back(option->long_name);
    return names;
  }

  // For a mistyped option before the subcommand: the closest option of a subcommand named
  // later on the line, as "clear --force".
  std::optional<std::string> later_command_option(std::string_view typed) const {
    // best_at starts past the end and shrinks, so among subcommands with a similar option the one
    // named earliest on the line wins, not the first in the table.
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
    // The value is cut off, so "--forc=1" is reported as '--forc' and compared as "forc". Tips are
    // tried in order: an option of this level, one of a later subcommand, then the hint about
    // "--".
    const std::string name{word.substr(0, word.find('='))};
    const std::string message = "unexpected argument '" + name + "' found";
    const std::string_view typed = std::string_view{name}.substr(2);
    const auto names = long_names(command_);
    const auto similar = similar_names(typed, names);
    if (!similar.empty()) {
      // The usage names the option meant, as if it had been given.
      std::vector<const OptionSpec*> used = used_;
      used.push_back(find_long(similar.back()));
      return usage_error(message, focused_usage(command_, result_.bin, used),
                         {"a similar argument exists: '--" + std::string{similar.back()} + "'"});
    }
    if (!command_) {
      if (auto meant = later_command_option(typed)) {
        return usage_error(message, usage_after_progress(), {"'" + *meant + "' exists"});
      }
    }
    return usage_error(message, usage_after_progress(), value_tip(name));
  }

  Stop unknown_short(std::string_view word, std::size_t at) const {
    std::string name{"-"};
    name += word.substr(at, char_length(word[at]));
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
    // Tells "--name=" from "--name": the first carries an empty value, the second has none, and
    // take_option then fetches the next word if the option needs one.
    std::optional<std::string_view> attached;
    if (equals != std::string_view::npos) attached = body.substr(equals + 1);
    return take_option(*option, attached);
  }

  Stop take_shorts(std::string_view word) {
    for (std::size_t at = 1; at < word.size(); ++at) {
      const OptionSpec* option = find_short(word[at]);
      if (!option) return unknown_short(word, at);
      // Flags can be bundled, and each lets the loop go on to the next letter. The first option
      // that takes a value claims the rest of the word, less one '=': for such an option n, "-n5"
      // and "-n=5" both give "5", and "-n" alone reads the next word.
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
      // Stays set after the value: for an option --size, "--size -- -3 x" gives the value "-3",
      // and x is read as a positional.
      trailing_ = true;
      escaped = true;
      ++next;
    }
    if (next >= args_.size()) return missing_value(option);
    const std::string& word = args_[next];
    if (Stop stop = require_utf8(word)) return stop;
    // After "--" the word is taken whatever it looks like. Otherwise a dashed word passes only for
    // an integer option, and only as a number: "-3" is a value there, but is read as a short
    // option for a text option.
    if (!escaped && looks_like_option(word) &&
        !(option.kind == ValueKind::Integer && is_negative_number(word))) {
      if (word.starts_with("--")) {
        // Without an '=' find gives npos, and npos - 2 is still longer than the word, so substr
        // takes the rest; "--abc=1" has it at 5 and gives the 3 characters "abc".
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
    // Help ends the scan at once, so faults later on the line go unreported, while earlier ones
    // win. It shows the current level: the program's help before a subcommand, the subcommand's
    // own after it.
    if (&option == &grammar::kHelp && !attached) {
      return help_exit(render_help(command_, result_.bin, server_default_));
    }
    std::vector<std::string>& out = command_ ? result_.after : result_.before;
    if (option.kind == ValueKind::Flag) {
      if (attached) {
        return usage_error("unexpected value '" + std::string{*attached} + "' for '" +
                               option_label(option) + "' found; no more were expected",
                           usage_here());
      }
      if (Stop stop = mark_used(option)) return stop;
      out.push_back("--" + std::string{option.long_name});
      return std::nullopt;
    }
    std::string value;
    // An attached value skips the tests in next_value, so "--name=-x" gives "-x" where a separate
    // word would be refused.
    if (attached) {
      value = *attached;
    } else if (Stop stop = next_value(option, value)) {
      return stop;
    }
    // Done after the value is read and before it is parsed, so a missing value is reported ahead
    // of a repeated option, and a repeat ahead of a bad number.
    if (Stop stop = mark_used(option)) return stop;
    if (option.kind == ValueKind::Integer) {
      // Only validates: the number is dropped and the original text goes into the result. A
      // string_view in the variant is the reason the text was refused.
      const auto parsed = parse_decimal_i64(value);
      if (const auto* fault = std::get_if<std::string_view>(&parsed)) {
        return usage_error("invalid value '" + value + "' for '" + option_label(option) +
                               "': " + std::string{*fault},
                           usage_here());
      }
    }
    out.push_back("--" + std::string{option.long_name});
    out.push_back(std::move(value));
    return std::nullopt;
  }

  Stop mark_used(const OptionSpec& option) {
    if (std::find(used_.begin(), used_.end(), &option) != used_.end()) {
      return usage_error(
          "the argument '" + option_label(option) + "' cannot be used multiple times",
          usage_here());
    }
    used_.push_back(&option);
    return std::nullopt;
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
    // The position in kSubcommands, found by pointer distance; find_command must therefore return
    // a pointer into that table, not to a copy. words() turns it back into the name.
    result_.command = static_cast<int>(command_ - grammar::kSubcommands.data());
    // Repeats are tracked per level, so a global option may appear once before the subcommand and
    // once after it.
    used_.clear();
    return std::nullopt;
  }

  Stop unknown_command(const std::string& word) const {
    std::vector<std::string_view> names;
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
    if (result_.positionals.size() >= command_->positionals.size()) {
      return usage_error("unexpected argument '" + word + "' found", usage_here());
    }
    result_.positionals.push_back(word);
    return std::nullopt;
  }

  // `help`, `help COMMAND` and `help help`.
  Stop help_command() const {
    const std::size_t first = index_ + 1;
    if (first >= args_.size()) return help_exit(render_help(nullptr, result_.bin, server_default_));
    const std::string& name = args_[first];
    if (Stop stop = require_utf8(name)) return stop;
    // The words after `help` are all subcommand names, options included: `help --foo` names
    // no subcommand.
    const CommandSpec* named = find_command(name);
    if (!named && name != grammar::kHelpCommandName) {
      return usage_error("unrecognized subcommand '" + name + "'",
                         full_usage(nullptr, result_.bin));
    }
    // Only one name is accepted. Words beyond this one are not looked at, and the usage shown
    // depends on whether the first name was a subcommand or `help` itself.
    if (first + 1 < args_.size()) {
      const std::string& extra = args_[first + 1];
      if (Stop stop = require_utf8(extra)) return stop;
      return usage_error("unrecognized subcommand '" + extra + "'",
                         named ? full_usage(named, result_.bin) : help_command_usage(result_.bin));
    }
    if (!named) return help_exit(render_help_command_help(result_.bin));
    return help_exit(render_help(named, result_.bin, server_default_));
  }

  const std::vector<std::string>& args_;
  std::string_view server_default_;
  std::size_t index_ = 1;
  const CommandSpec* command_ = nullptr;
  std::vector<const OptionSpec*> used_;  // options given on the current level, in order
  bool trailing_ = false;                // after "--": only positional arguments follow
  CanonicalArgs result_;
};

}  // namespace

std::vector<std::string> CanonicalArgs::words() const {
  std::vector<std::string> words;
  words.reserve(before.size() + after.size() + positionals.size() + 3);
  words.push_back(bin);
  words.insert(words.end(), before.begin(), before.end());
  // Without a subcommand, only the program name and the options before it remain. With one, "--"
  // is written even when there are no positionals, so that a positional starting with '-' can't be
  // read as an option: "-x" typed after "--" comes out as "-- -x".
  if (command >= 0) {
    words.emplace_back(grammar::kSubcommands[static_cast<std::size_t>(command)].name);
    words.insert(words.end(), after.begin(), after.end());
    words.emplace_back("--");
    words.insert(words.end(), positionals.begin(), positionals.end());
  }
  return words;
}

ScanOutcome scan_arguments(const std::vector<std::string>& args, std::string_view server_default) {
  return Scanner{args, server_default}.run();
}

}  // namespace vexa_cli
