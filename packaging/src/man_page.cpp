// vexa_embedder(1) in the man(7) macros: every command, argument and option comes from the
// grammar table; the prose around them describes the program's environment and files.

#include "documents.hpp"
#include "main/command_line/grammar.hpp"

#include <string>
#include <string_view>

namespace vexa_packaging {
namespace {

namespace g = vexa_cli::grammar;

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

constexpr std::string_view kServerDefault =
    "$VEXA_SOCKET_DIR/vexa_embedder/rpc.sock when VEXA_SOCKET_DIR is set, else "
    "$HOME/vexa/var/sockets/vexa_embedder/rpc.sock (/root/vexa/var/sockets/vexa_embedder/"
    "rpc.sock when HOME is unset)";

void option_entry(std::string& out, const g::OptionSpec& option, std::string_view note) {
  out += ".TP\n" + option_term(option) + "\n" + roff(option.help) + ".";
  if (!option.default_value.empty()) out += " Default: " + roff(option.default_value) + ".";
  if (option.computed_default) out += " Default: " + roff(kServerDefault) + ".";
  if (!note.empty()) out += " " + roff(note);
  out += "\n";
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
}

}  // namespace

std::string man_page(std::string_view version, std::string_view date) {
  const std::string program(g::kProgramName);
  std::string out;
  out += ".\\\" Generated from the command-line grammar of " + program + "; do not edit.\n";
  out += ".TH VEXA_EMBEDDER 1 \"" + roff(date) + "\" \"" + roff(program) + " " + roff(version) +
         "\" \"User Commands\"\n";

  out += ".SH NAME\n" + roff(program) + " \\- " + roff(g::kAbout) + "\n";

  out += ".SH SYNOPSIS\n";
  out += bold(program) + " [" + italic("OPTIONS") + "] [" + italic("COMMAND") + "]\n.br\n";
  out += bold(program) + " " + bold(g::kHelpCommandName) + " [" + italic("COMMAND") + "]\n";

  out += ".SH DESCRIPTION\n";
  out += bold(program) +
         " is the command\\-line client of the Vexa Embedder vector\\-embedding service. "
         "Each invocation runs one command: it sends JSON\\-RPC 2.0 requests over HTTP/1.1 to "
         "the service's Unix\\-domain socket and prints the answer as a fixed\\-layout report "
         "on standard output. Errors are printed once, on standard error, after \"Error: \".\n";
  out += ".PP\nWith " + bold("--start") + " and " + bold("--stop") +
         " it registers, starts and stops the service through the " + bold("vexa_proc") +
         " process manager instead of running a command.\n";

  out += ".SH COMMANDS\n";
  for (const g::CommandSpec& command : g::kSubcommands) command_entry(out, command);
  out += ".TP\n" + bold(g::kHelpCommandName) + " [" + italic("COMMAND") + "]\n" +
         roff(g::kHelpCommandHelp) + ".\n";

  out += ".SH OPTIONS\n";
  for (const g::OptionSpec& option : g::kProgramOnlyOptions) {
    option_entry(out, option, "Accepted only before the command.");
  }
  for (const g::OptionSpec& option : g::kGlobalOptions) {
    option_entry(out, option, "Accepted before or after the command.");
  }
  option_entry(out, g::kHelp, "Also accepted after the command, for that command's help.");

  out += ".SH ENVIRONMENT\n";
  out +=
      ".TP\n.B HOME\nPlaces the default sockets when VEXA_SOCKET_DIR is unset (see "
      "FILES).\n";
  out +=
      ".TP\n.B VEXA_SOCKET_DIR\nThe socket directory, used as given: the service listens "
      "on " +
      italic("$VEXA_SOCKET_DIR/vexa_embedder/rpc.sock") + ".\n";
  out += ".TP\n.B VEXA_PROC_SOCKET\nThe socket of the " + bold("vexa_proc") +
         " process manager, for " + bold("--start") + " and " + bold("--stop") + ".\n";
  out += ".TP\n.B VEXA_EMBEDDERD_PORT\nThe loopback port of the embedding daemon that " +
         bold("--start") + " registers; 8092 when unset or not a port number.\n";
  out +=
      ".TP\n.B VEXA_RPC_TIMEOUT\nA time limit in seconds for each remote call; unset, "
      "empty or 0 means no limit. When it expires the call fails with \"Timeout: ...\".\n";

  out += ".SH FILES\n";
  out += ".TP\n" + italic("$VEXA_SOCKET_DIR/vexa_embedder/rpc.sock") + "\n.TQ\n" +
         italic("$HOME/vexa/var/sockets/vexa_embedder/rpc.sock") +
         "\nThe service's default socket, the first when VEXA_SOCKET_DIR is set; with HOME "
         "unset as well, " +
         italic("/root/vexa/var/sockets/vexa_embedder/rpc.sock") + ".\n";
  out += ".TP\n" + italic("$VEXA_PROC_SOCKET") + "\n.TQ\n" +
         italic("$VEXA_SOCKET_DIR/vexa_proc/rpc.sock") + "\n.TQ\n" +
         italic("$HOME/vexa/var/sockets/vexa_proc/rpc.sock") +
         "\nThe process manager's socket, the first of these whose variable is set; with "
         "HOME unset as well, " +
         italic("/tmp/vexa/var/sockets/vexa_proc/rpc.sock") + ".\n";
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
