// The awk program of line_rule.hpp: the grammar's tables first, then the walk over the words.

#include "line_rule.hpp"

#include <vexa_embedder/main/command_line/grammar.hpp>
#include <vexa_embedder/main/dispatch.hpp>
#include "shell_words.hpp"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;

// An awk string of any text: the quote and the backslash are spelt through the variables Q and
// B, so that no backslash reaches the shells' single quotes.
std::string awk_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      // Closes the awk string, names the variable and opens a new string, which awk joins by
      // concatenation: a"b becomes "a" Q "b". The walk must therefore set Q and B before it calls
      // tables(), or these characters would vanish from the descriptions.
      out += std::string("\" ") + (c == '"' ? "Q" : "B") + " \"";
    } else {
      // A line feed would be copied as it is, and awk does not allow one inside a string, so the
      // text must be a single line.
      out += c;
    }
  }
  return out + "\"";
}

// What the value of an option is to the rule.
std::string_view value_kind(const g::OptionSpec& option) {
  // The two names are tested before the kind because the walk offers files for "server" and
  // running namespaces for "namespace"; by ValueKind alone they would look like any other option.
  if (option.long_name == g::kServer.long_name) return "server";
  if (option.long_name == g::kNamespace.long_name) return "namespace";
  switch (option.kind) {
    case g::ValueKind::Flag:
      // After a flag the walk goes on to the next letter of a cluster such as "-xn", while any
      // other known kind takes the rest of the word, or the next word, as its value.
      return "flag";
    case g::ValueKind::Integer:
      // Kept apart from "text" for negative numbers: after an integer option the word -5 is taken
      // as its value, while after a text option it is read as an option.
      return "integer";
    case g::ValueKind::Text:
      return "text";
  }
  return "text";
}

std::string description(const g::OptionSpec& option) {
  std::string text(option.help);
  // An option with the default 5 gets " [default: 5]" after its help text; without a default the
  // help stands alone.
  if (!option.default_value.empty())
    text += " [default: " + std::string(option.default_value) + "]";
  return text;
}

void add_options(std::string& out, std::string_view level, const g::OptionSpec& option) {
  // One awk call for each spelling, since the walk looks up a kind by level and exact spelling.
  // The spelling goes between plain quotes, so it must hold neither a quote nor a backslash.
  for (const std::string& spelling : spellings(option)) {
    out += "  option(" + awk_string(level) + ", \"" + spelling + "\", \"" +
           std::string(value_kind(option)) + "\", " + awk_string(description(option)) + ")\n";
  }
}

// The order of the calls is the order in which candidates are printed. A spelling added twice to a
// level would be listed twice, with the kind of the later call.
void add_level(std::string& out, std::string_view level, std::span<const g::OptionSpec> own) {
  for (const auto& option : own) add_options(out, level, option);
  for (const auto& option : g::kGlobalOptions) add_options(out, level, option);
  add_options(out, level, g::kHelp);
}

// The walk, in the parser's order; see line_rule.hpp for what it prints.
constexpr std::string_view kWalk = R"AWK(
function command(name, takes, about) {
  words_of[name] = takes; about_of[name] = about; listed[++commands] = name
}
function option(level, spelling, kind, about) {
  kind_of[level, spelling] = kind; about_of[level, spelling] = about
  spelling_of[level, ++options_of[level]] = spelling
}
function is_option(w) { return length(w) > 1 && substr(w, 1, 1) == "-" && substr(w, 1, 3) != "--=" }
# A word that an option of this kind takes as its value although it starts with "-".
function is_value(kind, w) { return kind == "integer" && w ~ /^-[0-9]/ }
function take_value(kind, w) { if (kind == "server") server = w }
function take_option(w,   at, j, kind, rest) {
  if (level == "" && w in lifecycle) lifecycle_given = 1
  if (substr(w, 1, 2) == "--") {
    at = index(w, "=")
    kind = kind_of[level, at ? substr(w, 1, at - 1) : w]
    if (kind == "" || kind == "flag") return
    if (at) take_value(kind, substr(w, at + 1)); else pending = kind
    return
  }
  for (j = 2; j <= length(w); j++) {
    kind = kind_of[level, "-" substr(w, j, 1)]
    if (kind == "") return
    if (kind == "flag") continue
    rest = substr(w, j + 1)
    if (substr(rest, 1, 1) == "=") rest = substr(rest, 2)
    if (rest != "") take_value(kind, rest); else pending = kind
    return
  }
}
function take_word(w) {
  if (level != "") positionals++
  else if (w == "help") helping = 1
  else if (w in words_of) level = w
  else invalid = 1
}
function answer(what, head,   i, name) {
  print what; print head; print server
  if (what == "commands") {
    for (i = 1; i <= commands; i++) { name = listed[i]; print name T about_of[name] }
  } else if (what == "options") {
    for (i = 1; i <= options_of[level]; i++) {
      name = spelling_of[level, i]
      if (!(lifecycle_given && level == "" && name in lifecycle)) print name T about_of[level, name]
    }
  }
  exit
}
# The namespaces that may stand in the word at the cursor: a name that starts with "-" only
# where the parser cannot take it for an option, glued to its option ("--namespace=-x") or
# after "--".
function answer_namespaces(head) {
  answer(head != "" || trailing ? "namespaces" : "undashed-namespaces", head)
}
# The value being typed in the word at the cursor, w, after head: a server socket may carry the
# program's prefix (unix_prefix), which is no part of the file's name.
function answer_value(kind, head) {
  if (kind == "server" && substr(w, length(head) + 1, length(unix_prefix)) == unix_prefix)
    head = head unix_prefix
  if (kind == "server") answer("files", head)
  if (kind == "namespace") answer_namespaces(head)
  answer("none", "")
}
# The word at the cursor, w, when it starts with "-" and no "--" came before.
function answer_option(   at, j, kind, head) {
  if (substr(w, 1, 2) == "--") {
    at = index(w, "=")
    if (!at) answer("options", "")
    answer_value(kind_of[level, substr(w, 1, at - 1)], substr(w, 1, at))
  }
  for (j = 2; j < length(w); j++) {
    kind = kind_of[level, "-" substr(w, j, 1)]
    if (kind == "") answer("none", "")
    if (kind == "flag") continue
    head = substr(w, 1, j)
    if (substr(w, j + 1, 1) == "=") head = head "="
    answer_value(kind, head)
  }
  answer("options", "")
}
BEGIN {
  T = sprintf("%c", 9); Q = sprintf("%c", 34); B = sprintf("%c", 92)
  tables()
  last = ARGC - 1
  for (i = 1; i < last && !invalid; i++) {
    w = ARGV[i]
    if (helping) { helped++; continue }
    if (pending != "") {
      if (w == "--" && !trailing) { trailing = 1; continue }
      if (trailing || !is_option(w) || is_value(pending, w)) {
        take_value(pending, w); pending = ""; continue
      }
      pending = ""
    }
    if (trailing) take_word(w)
    else if (w == "--") trailing = 1
    else if (is_option(w)) take_option(w)
    else take_word(w)
  }
  w = last >= 1 ? ARGV[last] : ""
  if (invalid || helped) answer("none", "")
  if (helping) answer("commands", "")
  if (pending != "") {
    if (!trailing && is_option(w) && !is_value(pending, w)) answer("none", "")
    answer_value(pending, "")
  }
  if (!trailing && substr(w, 1, 1) == "-") answer_option()
  if (level == "") answer(trailing ? "none" : "commands", "")
  if (positionals + 1 == namespace_word[level]) answer_namespaces("")
  answer("none", "")
}
)AWK";

}  // namespace

std::string line_rule_program() {
  std::string out = "# The rule of the " + std::string(g::kProgramName) +
                    " command line, generated from its grammar.\n";
  out += "function tables() {\n";
  out += "  # Each subcommand: the words it takes and its description.\n";
  for (const auto& command : g::kSubcommands) {
    // Being in this table is what lets the walk accept a word as a subcommand and make it the
    // level for the options after it; another first word, except help, ends in "none".
    out += "  command(\"" + std::string(command.name) + "\", " +
           std::to_string(command.positionals.size()) + ", " + awk_string(command.help) + ")\n";
  }
  // The walk tests for the literal "help" before it looks in the command table, so this entry only
  // adds a candidate. If the name changes, the test in kWalk must change with it.
  out += "  command(\"" + std::string(g::kHelpCommandName) + "\", 1, " +
         awk_string(g::kHelpCommandHelp) + ")\n";
  out += "  # The prefix that a server socket may carry.\n";
  // The walk moves this prefix from the value into the head: with a prefix P, --server=P/run/v
  // gives the head --server=P and leaves /run/v to complete as a file.
  out += "  unix_prefix = " + awk_string(vexa_cli::kUnixPrefix) + "\n";
  out += "  # The word of a subcommand that names a namespace of the running service.\n";
  // Counted from 1 and compared with positionals + 1: at the first word 0 + 1 matches, at the
  // second 1 + 1 does not. For other subcommands the entry is unset and counts as 0, which never
  // matches.
  out += "  namespace_word[\"" + std::string(kNamespaceDelete.name) + "\"] = 1\n";
  out += "  # The lifecycle flags: once one is given, the others do nothing (the first runs).\n";
  for (const auto& option : g::kProgramOnlyOptions) {
    out += "  lifecycle[\"--" + std::string(option.long_name) + "\"] = 1\n";
  }
  out += "  # The options of each level (\"\" before the subcommand): what their value is.\n";
  // The program-only options go to the empty level alone, so they are not offered once a
  // subcommand has been read.
  add_level(out, "", g::kProgramOnlyOptions);
  for (const auto& command : g::kSubcommands) add_level(out, command.name, command.options);
  out += "}\n";
  // Drops the line feed with which the raw string begins.
  out += kWalk.substr(1);
  if (out.find('\\') != std::string::npos) {
    throw std::logic_error("the line rule holds a backslash");
  }
  return out;
}

}  // namespace vexa_packaging
