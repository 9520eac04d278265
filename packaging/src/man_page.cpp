// vexa_embedder(1) in the man(7) macros: every command, argument and option comes from the
// grammar table; the prose around them describes the program's environment and files.

#include <vexa_embedder/cli/commands/reports.hpp>
#include <vexa_embedder/main/command_line/grammar.hpp>
#include <vexa_embedder/main/dispatch.hpp>
#include <vexa_embedder/main/lifecycle/embedder_sockets.hpp>
#include <vexa_embedder/main/output_format.hpp>
#include <vexa_embedder/main/rpc_timeout.hpp>
#include <vexa_proc_sdk/paths/socket_paths.hpp>
#include "documents.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;
namespace paths = vexa_proc_sdk;

// Text for a roff line: backslashes and hyphens escaped, a break point after each slash so
// that long paths can wrap, no control character at the start.
std::string roff(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c == '/') {
      out += "/\\:";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
  return out;
}

std::string bold(std::string_view text) {
  return "\\fB" + roff(text) + "\\fR";
}
std::string italic(std::string_view text) {
  return "\\fI" + roff(text) + "\\fR";
}

// "\fB\-k\fR, \fB\-\-top\-k\fR \fITOP_K\fR"
std::string option_term(const g::OptionSpec& option) {
  std::string term;
  if (option.short_name != '\0') term += bold(std::string("-") + option.short_name) + ", ";
  term += bold("--" + std::string(option.long_name));
  if (!option.value_name.empty()) term += " " + italic(option.value_name);
  return term;
}

// "[\fB\-k\fR \fITOP_K\fR]": how an option shows in a command's synopsis.
std::string option_synopsis(const g::OptionSpec& option) {
  std::string name = option.short_name != '\0' ? std::string("-") + option.short_name
                                               : "--" + std::string(option.long_name);
  std::string text = "[" + bold(name);
  if (!option.value_name.empty()) text += " " + italic(option.value_name);
  return text + "]";
}

// ---- The default socket paths, as prose ----
// Written by the program's own rules, with each variable standing for its value.

// "$NAME"
std::string variable(std::string_view name) {
  return "$" + std::string(name);
}

// The service's socket under VEXA_SOCKET_DIR, under HOME, and with both unset.
std::string server_under_socket_dir() {
  return vexa_cli::embedder_server_socket(variable(paths::kSocketDirVariable));
}
std::string server_under_home() {
  return vexa_cli::embedder_server_socket(
      paths::service_socket_dir(std::nullopt, variable(paths::kHomeVariable)));
}
std::string server_fallback() {
  return vexa_cli::embedder_server_socket(paths::service_socket_dir(std::nullopt, std::nullopt));
}

std::string server_default() {
  return server_under_socket_dir() + " when " + paths::kSocketDirVariable + " is set, else " +
         server_under_home() + " (" + server_fallback() + " when " + paths::kHomeVariable +
         " is unset)";
}

// The FILES entries of the default sockets.
void default_sockets(std::string& out) {
  out += ".TP\n" + italic(server_under_socket_dir()) + "\n.TQ\n" + italic(server_under_home()) +
         "\nThe service's default socket, the first when " + paths::kSocketDirVariable +
         " is set; with " + paths::kHomeVariable + " unset as well, " + italic(server_fallback()) +
         ".\n";
  out +=
      ".TP\n" + italic(variable(paths::kProcSocketVariable)) + "\n.TQ\n" +
      italic(paths::proc_socket_path(std::nullopt, variable(paths::kSocketDirVariable),
                                     std::nullopt)) +
      "\n.TQ\n" +
      italic(paths::proc_socket_path(std::nullopt, std::nullopt, variable(paths::kHomeVariable))) +
      "\nThe process manager's socket, the first of these whose variable is set; with " +
      paths::kHomeVariable + " unset as well, " +
      italic(paths::proc_socket_path(std::nullopt, std::nullopt, std::nullopt)) + ".\n";
}

// ----

void option_entry(std::string& out, const g::OptionSpec& option, std::string_view note) {
  out += ".TP\n" + option_term(option) + "\n" + roff(option.help) + ".";
  if (!option.default_value.empty()) out += " Default: " + roff(option.default_value) + ".";
  if (option.computed_default) out += " Default: " + roff(server_default()) + ".";
  if (!note.empty()) out += " " + roff(note);
  out += "\n";
}

// "[\fICOMMAND\fR]...": the words of `help`, as its help screen shows them.
std::string help_arguments() {
  std::string_view words = g::kHelpCommandArguments;
  const auto open = words.find('['), close = words.find(']');
  return roff(words.substr(0, open + 1)) + italic(words.substr(open + 1, close - open - 1)) +
         roff(words.substr(close));
}

// The ENVIRONMENT entry of VEXA_OUTPUT.
void output_variable(std::string& out) {
  const std::string text(vexa_cli::kTextOutput), json(vexa_cli::kJsonOutput);
  const std::string variable(vexa_cli::kOutputVariable);
  out += ".TP\n.B " + variable + "\nThe form of the answers. Unset, empty or " + bold(text) +
         ": the reports. " + bold(json) +
         ": each command prints the result of the service's answer as compact JSON on one line: "
         "strings and numbers as the service wrote them, the white space outside strings "
         "left out. The answer is checked as for the reports, and fails in the same way. Then "
         "standard output holds JSON only: the progress lines of " +
         bold("corpus-download") + ", " + bold("corpus-load") + ", " + bold("benchmark") + ", " +
         bold("--start") + " and " + bold("--stop") + ", the question of " + bold("clear") +
         " and its \"" +
         roff(vexa_cli::reports::kCancelled.substr(0, vexa_cli::reports::kCancelled.size() - 1)) +
         "\" go to standard error. " + bold("--start") + " and " + bold("--stop") +
         " print one object each, with the service, " + bold("started") + " or " + bold("stopped") +
         " and the pid where the process manager tells it (" + bold("--stop") + " also tells " +
         bold("already_stopped") +
         "). The help screens keep "
         "their text. Any other value fails with \"Error: invalid " +
         variable + " '" + italic("value") + "': expected " + text + " or " + json +
         "\" and status 1 before anything is sent.\n";
}

// The question `clear` asks before it sends anything.
void clear_prompt(std::string& out) {
  static_assert(g::kSubcommands[7].name == "clear");
  std::string_view prompt = vexa_cli::reports::kClearPrompt;
  std::string_view cancelled = vexa_cli::reports::kCancelled;
  cancelled.remove_suffix(1);  // the line end
  out += ".IP\nWithout " + bold("--force") + " it first writes \"" + roff(prompt) +
         "\" on standard output and reads one line of standard input. Only " + bold("y") + " or " +
         bold("Y") +
         ", with white space around it or not, clears the namespace; any other answer, an "
         "empty line or the end of input prints \"" +
         roff(cancelled) + "\" and ends with status 0, without contacting the service.\n";
}

void command_entry(std::string& out, const g::CommandSpec& command) {
  out += ".TP\n" + bold(command.name);
  for (const g::OptionSpec& option : command.options) out += " " + option_synopsis(option);
  for (const g::PositionalSpec& positional : command.positionals) {
    out += " " + italic(positional.value_name);
  }
  out += "\n" + roff(command.help) + ".\n";
  if (command.positionals.empty() && command.options.empty()) return;
  out += ".RS\n";
  for (const g::PositionalSpec& positional : command.positionals) {
    out += ".TP\n" + italic(positional.value_name) + "\n" + roff(positional.help) + ".\n";
  }
  for (const g::OptionSpec& option : command.options) option_entry(out, option, "");
  out += ".RE\n";
  if (&command == &g::kSubcommands[7]) clear_prompt(out);
}

}  // namespace

std::string man_page(std::string_view version, std::string_view date) {
  const std::string program(g::kProgramName);
  std::string out;
  out += ".\\\" Generated from the command-line grammar of " + program + "; do not edit.\n";
  out += ".TH VEXA_EMBEDDER 1 \"" + roff(date) + "\" \"" + roff(program) + " " + roff(version) +
         "\" \"User Commands\"\n";

  // whatis shows the line after the name's dash: the description's own " - " would be a
  // second one, so the line holds what follows it.
  std::string_view summary = g::kAbout;
  if (const auto dash = summary.find(" - "); dash != std::string_view::npos) {
    summary.remove_prefix(dash + 3);
  }
  out += ".SH NAME\n" + roff(program) + " \\- " + roff(summary) + "\n";

  out += ".SH SYNOPSIS\n";
  out += bold(program) + " [" + italic("OPTIONS") + "] [" + italic("COMMAND") + "]\n.br\n";
  out += bold(program) + " " + bold(g::kHelpCommandName) + " " + help_arguments() + "\n";
  out += ".PP\n" + italic("COMMAND") + " after " + bold(g::kHelpCommandName) +
         " is one subcommand name or " + bold(g::kHelpCommandName) +
         " itself. No command has subcommands, so a second word is a usage error (status 2).\n";

  out += ".SH DESCRIPTION\n";
  out += bold(program) +
         " is the command\\-line client of the Vexa Embedder vector\\-embedding service. "
         "Each invocation runs one command: it sends JSON\\-RPC 2.0 requests over HTTP/1.1 to "
         "the service's Unix\\-domain socket and prints the answer as a fixed\\-layout report "
         "on standard output.\n";
  out += ".PP\nA failure is reported once, on standard error: as \"Error: " + italic("message") +
         "\" with status 1, or, for a command line that does not fit the grammar, as \"error: " +
         italic("message") + "\" followed by the usage line and a pointer to " + bold("--help") +
         ", with status 2. A failed " + bold("--start") + " or " + bold("--stop") +
         " prints \"Failed to start " + roff(program) + ": " + italic("message") +
         "\" or \"Failed to stop " + roff(program) + ": " + italic("message") +
         "\" instead, with status 1. Without a command and without " + bold("--start") + " or " +
         bold("--stop") + " it prints \"Error: " + roff(vexa_cli::kNoCommandMessage) + "\".\n";
  out += ".PP\nWith " + bold("--start") + " and " + bold("--stop") +
         " it registers, starts and stops the service through the " + bold("vexa_proc") +
         " process manager instead of running a command. " + bold("--start") + " wins over " +
         bold("--stop") + " and over a command on the same line, and " + bold("--stop") +
         " over a command: only the first of them in that order runs.\n";

  out += ".SH COMMANDS\n";
  for (const g::CommandSpec& command : g::kSubcommands) command_entry(out, command);
  out += ".TP\n" + bold(g::kHelpCommandName) + " " + help_arguments() + "\n" +
         roff(g::kHelpCommandHelp) + ".\n";

  out += ".SH OPTIONS\n";
  for (const g::OptionSpec& option : g::kProgramOnlyOptions) {
    option_entry(out, option, "Accepted only before the command.");
  }
  for (const g::OptionSpec& option : g::kGlobalOptions) {
    std::string note = "Accepted before or after the command.";
    if (&option == &g::kGlobalOptions[0]) {
      static_assert(g::kGlobalOptions[0].long_name == "server");
      note += " The path may be written with the prefix " + std::string(vexa_cli::kUnixPrefix) +
              ", which is dropped (" + std::string(vexa_cli::kUnixPrefix) +
              "/run/vexa/rpc.sock is /run/vexa/rpc.sock); any other text, a URL too, is a path "
              "as given.";
    }
    option_entry(out, option, note);
  }
  option_entry(out, g::kHelp, "Also accepted after the command, for that command's help.");

  out += ".SH ENVIRONMENT\n";
  out +=
      ".TP\n.B HOME\nPlaces the default sockets when VEXA_SOCKET_DIR is unset (see "
      "FILES).\n";
  out +=
      ".TP\n.B VEXA_SOCKET_DIR\nThe socket directory, used as given: the service listens "
      "on " +
      italic(server_under_socket_dir()) + ".\n";
  out += ".TP\n.B VEXA_PROC_SOCKET\nThe socket of the " + bold("vexa_proc") +
         " process manager, for " + bold("--start") + " and " + bold("--stop") + ".\n";
  out += ".TP\n.B VEXA_EMBEDDERD_PORT\nThe loopback port of the embedding daemon that " +
         bold("--start") + " registers; 8092 when unset or not a port number.\n";
  out += ".TP\n.B " + std::string(vexa_cli::kRpcTimeoutVariable) +
         "\nA time limit in seconds, written as digits with an optional fraction (" + bold("2") +
         ", " + bold("0.5") +
         "), for every call to the service and to the process "
         "manager, the check that the service's socket accepts a connection included: "
         "connecting, sending and reading the whole answer. A call that takes longer fails "
         "with \"Error: Timeout: no answer from " +
         italic("socket") + " within " + italic("limit") + "\" and status 1, " + italic("limit") +
         " being the value followed by " + bold("s") + " (" + bold("0.5s") + "). With " +
         bold("--start") + " and " + bold("--stop") +
         " it bounds each status poll of their waits (60 and 30 seconds). "
         "Unset, empty or 0: no limit, and a call whose peer never answers waits for ever, "
         "including each poll of those waits. Any other value (" +
         bold("-1") + ", " + bold("1e3") + ", " + bold(".5") +
         ", a space) fails with \"Error: invalid " + std::string(vexa_cli::kRpcTimeoutVariable) +
         " '" + italic("value") +
         "': expected a number of seconds\" and status 1 before anything is sent, also for " +
         bold("--start") + " and " + bold("--stop") + ".\n";

  output_variable(out);

  out += ".SH FILES\n";
  default_sockets(out);
  out += ".TP\n" + bold("vexa_embedderd") + ", " + bold("vexa_embedder_server") + ", " +
         bold("vexa_embedder_ui") + "\nThe service's three programs. " + bold("--start") +
         " registers them with the process manager from the directory that holds the " +
         bold(program) + " executable, so they must be installed beside it.\n";

  out += ".SH EXIT STATUS\n";
  out += ".TP\n.B 0\nSuccess, also for the help screens.\n";
  out += ".TP\n.B 1\nAn error was reported on standard error.\n";
  out += ".TP\n.B 2\nThe command line does not fit the grammar.\n";

  out += ".SH EXAMPLES\n";
  const auto example = [&](std::string_view what, std::string_view line) {
    out += ".PP\n" + roff(what) + "\n.PP\n.RS\n.EX\n" + roff(line) + "\n.EE\n.RE\n";
  };
  example("Start the service, then check it:", program + " --start\n" + program + " health");
  example("Add a document to the namespace docs and search it:",
          program + " -n docs add hamlet \"To be, or not to be\"\n" + program +
              " -n docs search \"to be\" -k 5");
  example("List the namespaces of a service on another socket:",
          program + " -s /run/vexa/rpc.sock ns-list");
  example("Stop the service:", program + " --stop");
  return out;
}

}  // namespace vexa_packaging
