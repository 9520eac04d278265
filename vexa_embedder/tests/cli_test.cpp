// The command-line grammar: what each command line parses into, and the exact help screens and
// usage errors.

#include <vexa_embedder/main/command_line/cli.hpp>
#include "../src/main/command_line/decimal_int.hpp"
#include "../src/main/command_line/suggestion.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vexa_cli {
namespace {

// The server default that `parse` hands over when a test gives none. with_command puts the same
// path into the expected Cli, so a line without --server must come back with exactly this value.
constexpr const char* kDefault = "/d/vexa_embedder/rpc.sock";

// Parses the words a user would type after the program's name. The list is taken by value because
// that name is inserted in front: parse({"count"}) hands over {"vexa_embedder", "count"}, and the
// expected usage lines begin with that first word.
ParseOutcome parse(std::vector<std::string> words, std::string_view server_default = kDefault) {
  words.insert(words.begin(), "vexa_embedder");
  return parse_command_line(words, server_default);
}

// Puts each word in its own brackets, so that empty words and words with spaces stay visible in a
// failure trace: {"search", ""} gives "[search][]", and an empty command line gives an empty
// string.
std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += "[" + w + "]";
  return out;
}

// Builds the expected Cli of a subcommand on the default server. Fields not set here keep the
// values Cli starts with. No namespace is nullopt, which differs from the empty string that `-n=`
// must give.
Cli with_command(Commands command, std::optional<std::string> ns = std::nullopt) {
  Cli cli;
  cli.server = kDefault;
  cli.namespace_ = std::move(ns);
  cli.command = std::move(command);
  return cli;
}

// One command line, without the program's name, and the Cli it must parse into.
struct Accepted {
  std::vector<std::string> words;
  Cli expected;
};

// A table test: each row is parsed on its own and its result compared with the expected Cli.
// Expected values that with_command cannot express alone are made first, by copying a simpler one
// and changing single fields.
TEST(CommandLine, ParsesEachFormIntoCli) {
  // No words at all make a valid command line: the result has the default server and no
  // subcommand.
  Cli bare;
  bare.server = kDefault;
  Cli start_health = with_command(Health{});
  start_health.start = true;
  // The two flags may stand together and need no subcommand; the grammar does not treat them as
  // exclusive.
  Cli start_stop = bare;
  start_stop.start = true;
  start_stop.stop = true;
  Cli stop = bare;
  stop.stop = true;
  Cli other_server = with_command(Health{});
  other_server.server = "unix:///tmp/e.sock";
  // `--server=` sets the server to an empty string. The default must not take its place, since it
  // applies only where the option is not given.
  Cli empty_server = with_command(Count{});
  empty_server.server = "";
  Cli later_server = with_command(Health{});
  later_server.server = "/b";
  // The row for this one mixes everything: both flags, a server given twice, a negative number of
  // results, and positional words split by options. "q" and "d" must still fill their places in
  // order although `-n x` stands between them, and the later "/s" must win over "/a".
  Cli everything = with_command(Rerank{"q", "d", -1}, "x");
  everything.start = true;
  everything.stop = true;
  everything.server = "/s";

  // Both ends of the signed 64-bit range must be accepted; the numbers one step beyond them are
  // rows of the rejected table.
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // An option's value may be a separate word, follow '=' or, for a short option, be joined to it,
  // so `-k -3`, `-k=-3` and `-k7` all parse. "010" is ten, not octal. Search, rerank and benchmark
  // expect 10 results where -k is missing, and corpus-load expects 10000 documents without -c.
  // Short options can be bundled: `-fn x` is the force flag followed by a namespace. A negative
  // number may follow -k directly, but a namespace that starts with '-' needs '=' or a "--" before
  // it.
  const std::vector<Accepted> cases = {
      {{}, bare},
      {{"--stop"}, stop},
      {{"--start", "--stop"}, start_stop},
      {{"--start", "health"}, start_health},
      {{"health"}, with_command(Health{})},
      {{"stats"}, with_command(Stats{})},
      {{"embed", "some text"}, with_command(Embed{"some text"})},
      {{"search", "hello"}, with_command(Search{"hello", 10})},
      {{"search", "hello", "-k", "0"}, with_command(Search{"hello", 0})},
      {{"search", "hello", "--top-k=-3"}, with_command(Search{"hello", -3})},
      {{"search", "hello", "--top-k", "-3"}, with_command(Search{"hello", -3})},
      {{"search", "hello", "-k", "-3"}, with_command(Search{"hello", -3})},
      {{"search", "hello", "-k=-3"}, with_command(Search{"hello", -3})},
      {{"search", "hello", "-k7"}, with_command(Search{"hello", 7})},
      {{"search", "-k", "+7", "hello"}, with_command(Search{"hello", 7})},
      {{"search", "hello", "-k", "010"}, with_command(Search{"hello", 10})},
      {{"search", "hello", "-k", "9223372036854775807"}, with_command(Search{"hello", kMax})},
      {{"search", "hello", "-k", "-9223372036854775808"}, with_command(Search{"hello", kMin})},
      {{"search", "--", "-k"}, with_command(Search{"-k", 10})},
      {{"search", ""}, with_command(Search{"", 10})},
      {{"search", "help"}, with_command(Search{"help", 10})},
      {{"add", "doc-1", "the text"}, with_command(Add{"doc-1", "the text"})},
      // Words that the parser underneath would read as markers are plain values here.
      {{"add", "--", "++", "--"}, with_command(Add{"++", "--"})},
      {{"add", "++", "health"}, with_command(Add{"++", "health"})},
      // "--=" starts no option: the name before the '=' is empty.
      {{"search", "--=x"}, with_command(Search{"--=x", 10})},
      {{"-n", "--=x", "count"}, with_command(Count{}, "--=x")},
      {{"delete", "doc-1"}, with_command(Delete{"doc-1"})},
      {{"count"}, with_command(Count{})},
      {{"count", "-n", "docs"}, with_command(Count{}, "docs")},
      {{"-n", "docs", "count"}, with_command(Count{}, "docs")},
      {{"--namespace=docs", "count"}, with_command(Count{}, "docs")},
      {{"count", "-n="}, with_command(Count{}, "")},
      {{"-n", "outer", "count", "-n", "inner"}, with_command(Count{}, "inner")},
      {{"-n=-odd", "count"}, with_command(Count{}, "-odd")},
      {{"clear"}, with_command(Clear{false})},
      {{"clear", "-f"}, with_command(Clear{true})},
      {{"clear", "--force"}, with_command(Clear{true})},
      {{"rerank", "q", "[{\"id\":\"a\",\"text\":\"b\"}]"},
       with_command(Rerank{"q", "[{\"id\":\"a\",\"text\":\"b\"}]", 10})},
      {{"rerank", "q", "[]", "--top-k", "2"}, with_command(Rerank{"q", "[]", 2})},
      {{"corpus-download"}, with_command(CorpusDownload{})},
      {{"corpus-stats"}, with_command(CorpusStats{})},
      {{"corpus-load"}, with_command(CorpusLoad{10000})},
      {{"corpus-load", "-c", "5"}, with_command(CorpusLoad{5})},
      {{"corpus-load", "--count=-1"}, with_command(CorpusLoad{-1})},
      {{"benchmark"}, with_command(Benchmark{10})},
      {{"benchmark", "-k", "3"}, with_command(Benchmark{3})},
      {{"ns-list"}, with_command(NamespaceList{})},
      {{"ns-create", "docs"}, with_command(NamespaceCreate{"docs"})},
      {{"ns-delete", "docs"}, with_command(NamespaceDelete{"docs"})},
      {{"-s", "unix:///tmp/e.sock", "health"}, other_server},
      {{"health", "--server", "unix:///tmp/e.sock"}, other_server},
      {{"-s=unix:///tmp/e.sock", "health"}, other_server},
      {{"--server=", "count"}, empty_server},
      {{"search", "caf\xc3\xa9"}, with_command(Search{"caf\xc3\xa9", 10})},
      // A global option given after the subcommand wins over the same one given before it.
      {{"-s", "/a", "health", "--server=/b"}, later_server},
      {{"--stop", "-s", "/a", "--start", "rerank", "-k", "-1", "q", "-n", "x", "d", "-s", "/s"},
       everything},
      {{"clear", "-fn", "x"}, with_command(Clear{true}, "x")},
      // "--" before a value lets it start with '-'.
      {{"health", "-n", "--", "-x"}, with_command(Health{}, "-x")},
      {{"count", "-n", "--", "--"}, with_command(Count{}, "--")},
  };
  for (const auto& c : cases) {
    // The rows share the assertions below, so the trace is what tells which command line failed.
    SCOPED_TRACE(join(c.words));
    const ParseOutcome outcome = parse(c.words);
    // Fatal, because std::get<Cli> below would throw on a refused line. The message is evaluated
    // only on failure, so its own std::get does not run for a row that parsed.
    ASSERT_TRUE(std::holds_alternative<Cli>(outcome)) << std::get<ParseExit>(outcome).text;
    EXPECT_EQ(std::get<Cli>(outcome), c.expected);
  }
}

// One refused command line and its message. There is no field for the status, since every row must
// end with 2.
struct Rejected {
  std::vector<std::string> words;
  std::string error;  // the whole text written to standard error
};

// Builds the whole error text in its fixed order: the error, an optional tip, the usage line and
// the pointer to --help, with a blank line between them. An empty tip leaves out its paragraph
// altogether, so with_usage("m", "u") starts with "error: m", a blank line and "Usage: u".
std::string with_usage(const std::string& message, const std::string& usage,
                       const std::string& tip = "") {
  std::string text = "error: " + message + "\n\n";
  if (!tip.empty()) text += "  tip: " + tip + "\n\n";
  return text + "Usage: " + usage + "\n\nFor more information, try '--help'.\n";
}

// Compares each error text as a whole, so that wording, blank lines, tips and the form of the
// usage line are all fixed. A change to any of these in the parser needs the same change in the
// rows below.
TEST(CommandLine, RejectsWhatDoesNotFitWithStatusTwo) {
  // The general usage lines. Some rows expect a narrower one that shows only the arguments in
  // play: `search hello --bogus` ends with "search <QUERY>", and `search hello --stop`, for which
  // --top-k is suggested, with "search --top-k <TOP_K> <QUERY>". `search -x`, which has no query
  // yet, keeps the general line.
  const std::string search_usage = "vexa_embedder search [OPTIONS] <QUERY>";
  const std::string top_usage = "vexa_embedder [OPTIONS] [COMMAND]";
  // `value` is quoted as it was typed, outer spaces included, so " 5" and "5 " give different
  // messages; `why` is the number parser's own reason.
  const auto bad_top_k = [&](const std::string& value, const std::string& why) {
    return with_usage("invalid value '" + value + "' for '--top-k <TOP_K>': " + why, search_usage);
  };
  // Near neighbours in this table differ on purpose. `--top-k=` has a value, the empty one, and
  // fails as a number, while a final `-k` has none and fails as a missing value. `-n -odd` is read
  // as a group of short options, so the error names only `-o`. `-k` given twice within one
  // subcommand is an error, although a global option may stand once before and once after the
  // subcommand. After a leading "--" a word is no longer taken as a subcommand, and a known name
  // then gets its own tip.
  const std::vector<Rejected> cases = {
      {{"search", "hello", "-k", "ten"}, bad_top_k("ten", "invalid digit found in string")},
      {{"search", "hello", "-k", "0x10"}, bad_top_k("0x10", "invalid digit found in string")},
      {{"search", "hello", "-k", " 5"}, bad_top_k(" 5", "invalid digit found in string")},
      {{"search", "hello", "-k", "5 "}, bad_top_k("5 ", "invalid digit found in string")},
      {{"search", "hello", "-k", "+"}, bad_top_k("+", "invalid digit found in string")},
      {{"search", "hello", "-k", "1.5"}, bad_top_k("1.5", "invalid digit found in string")},
      {{"search", "hello", "-k", "9223372036854775808"},
       bad_top_k("9223372036854775808", "number too large to fit in target type")},
      {{"search", "hello", "-k", "-9223372036854775809"},
       bad_top_k("-9223372036854775809", "number too small to fit in target type")},
      {{"search", "hello", "--top-k="}, bad_top_k("", "cannot parse integer from empty string")},
      {{"corpus-load", "-c", "many"},
       with_usage("invalid value 'many' for '--count <COUNT>': invalid digit found in string",
                  "vexa_embedder corpus-load [OPTIONS]")},
      {{"ns-create"},
       with_usage("the following required arguments were not provided:\n  <NAME>",
                  "vexa_embedder ns-create <NAME>")},
      {{"add", "-n", "docs"},
       with_usage("the following required arguments were not provided:\n  <ID>\n  <TEXT>",
                  "vexa_embedder add --namespace <NAMESPACE> <ID> <TEXT>")},
      {{"health", "--start"},
       with_usage("unexpected argument '--start' found", "vexa_embedder health [OPTIONS]")},
      {{"search", "hello", "--stop"},
       with_usage("unexpected argument '--stop' found",
                  "vexa_embedder search --top-k <TOP_K> <QUERY>",
                  "a similar argument exists: '--top-k'")},
      {{"search", "hello", "--bogus"},
       with_usage("unexpected argument '--bogus' found", "vexa_embedder search <QUERY>",
                  "to pass '--bogus' as a value, use '-- --bogus'")},
      {{"clear", "--forse"},
       with_usage("unexpected argument '--forse' found", "vexa_embedder clear --force",
                  "a similar argument exists: '--force'")},
      {{"--forse", "clear"},
       with_usage("unexpected argument '--forse' found", top_usage, "'clear --force' exists")},
      {{"--foo"}, with_usage("unexpected argument '--foo' found", top_usage)},
      {{"--foo=bar"}, with_usage("unexpected argument '--foo' found", top_usage)},
      {{"search", "-x"},
       with_usage("unexpected argument '-x' found", search_usage,
                  "to pass '-x' as a value, use '-- -x'")},
      {{"search", "-5"},
       with_usage("unexpected argument '-5' found", search_usage,
                  "to pass '-5' as a value, use '-- -5'")},
      {{"count", "-x"},
       with_usage("unexpected argument '-x' found", "vexa_embedder count [OPTIONS]")},
      {{"health", "extra"},
       with_usage("unexpected argument 'extra' found", "vexa_embedder health [OPTIONS]")},
      {{"delete", "a", "b"},
       with_usage("unexpected argument 'b' found", "vexa_embedder delete [OPTIONS] <ID>")},
      {{"-n", "-odd", "count"}, with_usage("unexpected argument '-o' found", top_usage)},
      {{"foo"}, with_usage("unrecognized subcommand 'foo'", top_usage)},
      {{"--=foo"}, with_usage("unrecognized subcommand '--=foo'", top_usage)},
      {{"serch", "q"},
       with_usage("unrecognized subcommand 'serch'", top_usage,
                  "a similar subcommand exists: 'search'")},
      {{"ns-lst"},
       with_usage("unrecognized subcommand 'ns-lst'", top_usage,
                  "some similar subcommands exist: 'ns-create', 'ns-delete', 'ns-list'")},
      {{"--", "foo"}, with_usage("unrecognized subcommand 'foo'", top_usage)},
      {{"--", "health"},
       with_usage("unexpected argument 'health' found", top_usage,
                  "subcommand 'health' exists; to use it, remove the '--' before it")},
      {{"help", "foo"}, with_usage("unrecognized subcommand 'foo'", top_usage)},
      // Every word after `help` names a subcommand, even one that looks like an option.
      {{"help", "--foo"}, with_usage("unrecognized subcommand '--foo'", top_usage)},
      {{"help", "-h"}, with_usage("unrecognized subcommand '-h'", top_usage)},
      {{"help", "search", "--help"},
       with_usage("unrecognized subcommand '--help'", "vexa_embedder search [OPTIONS] <QUERY>")},
      {{"help", "help", "search"},
       with_usage("unrecognized subcommand 'search'", "vexa_embedder help [COMMAND]...")},
      {{"-s"},
       with_usage("a value is required for '--server <SERVER>' but none was supplied", top_usage)},
      {{"-s", "--stop"},
       with_usage("a value is required for '--server <SERVER>' but none was supplied", top_usage)},
      {{"count", "-n"},
       with_usage("a value is required for '--namespace <NAMESPACE>' but none was supplied",
                  "vexa_embedder count [OPTIONS]")},
      {{"search", "q", "-k"},
       with_usage("a value is required for '--top-k <TOP_K>' but none was supplied", search_usage)},
      {{"search", "q", "-k", "-n", "x"},
       with_usage("a value is required for '--top-k <TOP_K>' but none was supplied", search_usage)},
      {{"clear", "--force=yes"},
       with_usage("unexpected value 'yes' for '--force' found; no more were expected",
                  "vexa_embedder clear [OPTIONS]")},
      {{"search", "q", "-k", "1", "-k", "2"},
       with_usage("the argument '--top-k <TOP_K>' cannot be used multiple times", search_usage)},
      {{"--start", "--start"},
       with_usage("the argument '--start' cannot be used multiple times", top_usage)},
      {{"search", "caf\xe9"},
       with_usage("invalid UTF-8 was detected in one or more arguments", search_usage)},
      {{"-s", "/tmp/\xff", "health"},
       with_usage("invalid UTF-8 was detected in one or more arguments", top_usage)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(join(c.words));
    const ParseOutcome outcome = parse(c.words);
    // Fatal, because std::get<ParseExit> below would throw if the line had parsed after all.
    ASSERT_TRUE(std::holds_alternative<ParseExit>(outcome));
    const auto& exit = std::get<ParseExit>(outcome);
    // Not fatal, so a wrong status does not keep a wrong text from being reported, and the
    // remaining rows still run.
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.text, c.error);
  }
}

// The name in the usage line is the last component of the first word: "/usr/local/bin/ve" gives
// "ve". The program's name must therefore not be fixed in the parser's messages.
TEST(CommandLine, UsageLinesNameTheProgramAsInvoked) {
  // Calls the parser directly, since `parse` would put its own program name in front.
  const ParseOutcome outcome = parse_command_line({"/usr/local/bin/ve", "foo"}, kDefault);
  EXPECT_EQ(std::get<ParseExit>(outcome).text,
            with_usage("unrecognized subcommand 'foo'", "ve [OPTIONS] [COMMAND]"));
}

// Returns the text of a command line that must end in a help screen. Status 0 is checked here,
// which sets help apart from the usage errors with their status 2.
std::string help_text(std::vector<std::string> words, std::string_view server_default = kDefault) {
  const ParseOutcome outcome = parse(std::move(words), server_default);
  // A line that parses gives this marker and no exception, so the caller's comparison fails and
  // shows what happened.
  if (!std::holds_alternative<ParseExit>(outcome)) return "(parsed)";
  const auto& exit = std::get<ParseExit>(outcome);
  // Must be an EXPECT: the fatal ASSERT forms work only in functions that return void.
  EXPECT_EQ(exit.status, 0);
  return exit.text;
}

// The screen is compared to the last space, including the order of the commands and the columns of
// their descriptions. Adding, renaming or rewording a command or an option means editing this text
// too.
TEST(CommandLine, ProgramHelpListsCommandsAndOptions) {
  const std::string expected =
      "Vexa Embedder CLI - Interact with the embedder server and manage its lifecycle\n"
      "\n"
      "Usage: vexa_embedder [OPTIONS] [COMMAND]\n"
      "\n"
      "Commands:\n"
      "  health           Check server health\n"
      "  stats            Get server statistics\n"
      "  embed            Embed text (standalone, not tied to namespace)\n"
      "  search           Search for documents\n"
      "  add              Add a document\n"
      "  delete           Delete a document\n"
      "  count            Get document count\n"
      "  clear            Clear all documents\n"
      "  rerank           Rerank documents (uses reranker model)\n"
      "  corpus-download  Download TriviaQA corpus\n"
      "  corpus-stats     Get corpus statistics\n"
      "  corpus-load      Load corpus into index (uses namespace's quality level)\n"
      "  benchmark        Run benchmark (uses namespace's quality level)\n"
      "  ns-list          List all namespaces\n"
      "  ns-create        Create a namespace\n"
      "  ns-delete        Delete a namespace\n"
      "  help             Print this message or the help of the given subcommand(s)\n"
      "\n"
      "Options:\n"
      "      --start                  Register all components with vexa_proc and start them\n"
      "      --stop                   Stop all components via vexa_proc\n"
      "  -s, --server <SERVER>        Server Unix socket path [default: /run/x/vexa_embedder/"
      "rpc.sock]\n"
      "  -n, --namespace <NAMESPACE>  Namespace to use (default: \"default\")\n"
      "  -h, --help                   Print help\n";
  // Differs from kDefault, so the comparison holds only if the screen prints the default it was
  // given and not a fixed path.
  const std::string_view server = "/run/x/vexa_embedder/rpc.sock";
  EXPECT_EQ(help_text({"--help"}, server), expected);
  EXPECT_EQ(help_text({"-h"}, server), expected);
  EXPECT_EQ(help_text({"help"}, server), expected);
  // Help wins over what follows it, not over what came before.
  EXPECT_EQ(help_text({"--help", "--bogus"}, server), expected);
  // Goes past help_text, which would expect status 0; the unknown option is met first and makes
  // this a usage error.
  EXPECT_EQ(std::get<ParseExit>(parse({"--bogus", "--help"})).status, 2);
}

// A subcommand's screen has its description, its usage, its arguments if it takes some, then its
// own options followed by the global ones. The expected paths come from kDefault, which help_text
// passes on when no server is given.
TEST(CommandLine, CommandHelpShowsArgumentsOwnAndGlobalOptions) {
  const std::string search =
      "Search for documents\n"
      "\n"
      "Usage: vexa_embedder search [OPTIONS] <QUERY>\n"
      "\n"
      "Arguments:\n"
      "  <QUERY>  Search query\n"
      "\n"
      "Options:\n"
      "  -k, --top-k <TOP_K>          Number of results [default: 10]\n"
      "  -s, --server <SERVER>        Server Unix socket path [default: /d/vexa_embedder/"
      "rpc.sock]\n"
      "  -n, --namespace <NAMESPACE>  Namespace to use (default: \"default\")\n"
      "  -h, --help                   Print help\n";
  // The long flag, the short flag and the `help` command must lead to one and the same screen. A
  // global option before `help` is accepted and leaves no trace in the text.
  EXPECT_EQ(help_text({"search", "--help"}), search);
  EXPECT_EQ(help_text({"search", "-h"}), search);
  EXPECT_EQ(help_text({"help", "search"}), search);
  EXPECT_EQ(help_text({"-n", "x", "help", "search"}), search);

  // With two positional arguments, the usage line and the Arguments block must both name them in
  // the order in which they are filled: query first, then documents.
  const std::string rerank =
      "Rerank documents (uses reranker model)\n"
      "\n"
      "Usage: vexa_embedder rerank [OPTIONS] <QUERY> <DOCS>\n"
      "\n"
      "Arguments:\n"
      "  <QUERY>  Query text\n"
      "  <DOCS>   Documents as JSON array: [{\"id\": \"...\", \"text\": \"...\"}]\n"
      "\n"
      "Options:\n"
      "  -k, --top-k <TOP_K>          Number of results [default: 10]\n"
      "  -s, --server <SERVER>        Server Unix socket path [default: /d/vexa_embedder/"
      "rpc.sock]\n"
      "  -n, --namespace <NAMESPACE>  Namespace to use (default: \"default\")\n"
      "  -h, --help                   Print help\n";
  EXPECT_EQ(help_text({"help", "rerank"}), rerank);

  // Without positional arguments the Arguments block is left out entirely, and the usage line ends
  // at [OPTIONS]. The global options are listed even though the command has none of its own.
  const std::string health =
      "Check server health\n"
      "\n"
      "Usage: vexa_embedder health [OPTIONS]\n"
      "\n"
      "Options:\n"
      "  -s, --server <SERVER>        Server Unix socket path [default: /d/vexa_embedder/"
      "rpc.sock]\n"
      "  -n, --namespace <NAMESPACE>  Namespace to use (default: \"default\")\n"
      "  -h, --help                   Print help\n";
  EXPECT_EQ(help_text({"health", "--help"}), health);

  // For this command and the next only the line of their own option is checked. The newlines at
  // both ends of the searched text make it match a complete line, and the full screen is printed
  // when it is not found.
  const std::string clear = help_text({"clear", "--help"});
  EXPECT_NE(clear.find("\n  -f, --force                  Skip confirmation\n"), std::string::npos)
      << clear;
  // The 10000 printed here is also what a plain `corpus-load` must parse into in the accepted
  // table, so the two have to change together.
  const std::string load = help_text({"corpus-load", "--help"});
  EXPECT_NE(load.find("\n  -c, --count <COUNT>          Number of documents to load "
                      "[default: 10000]\n"),
            std::string::npos)
      << load;

  // `help` has no Options block and no [OPTIONS] in its usage, in keeping with the rejected rows
  // where `-h` or `--help` after it is taken for a subcommand's name.
  EXPECT_EQ(help_text({"help", "help"}),
            "Print this message or the help of the given subcommand(s)\n"
            "\n"
            "Usage: vexa_embedder help [COMMAND]...\n"
            "\n"
            "Arguments:\n"
            "  [COMMAND]...  Print help for the subcommand(s)\n");
}

// The socket directory wins when it is usable, then the home directory with "/vexa/var/sockets"
// added, then the same path below /root. A value that is not valid UTF-8 is passed over like an
// unset one: "/run/\xff" leads to the home directory, and "/home/\xfe" without a socket directory
// leads to /root.
TEST(DefaultServer, FollowsSocketDirThenHome) {
  // A null pointer means that the variable is not set, which is different from an empty string.
  struct Case {
    const char* socket_dir;
    const char* home;
    std::string expected;
  };
  // The last row shows the difference: an empty socket directory counts as set, so the result is
  // "/vexa_embedder/rpc.sock" and the home directory is not consulted.
  const std::vector<Case> cases = {
      {"/run/x", "/home/u", "/run/x/vexa_embedder/rpc.sock"},
      {nullptr, "/home/u", "/home/u/vexa/var/sockets/vexa_embedder/rpc.sock"},
      {"/run/\xff", "/home/u", "/home/u/vexa/var/sockets/vexa_embedder/rpc.sock"},
      {nullptr, nullptr, "/root/vexa/var/sockets/vexa_embedder/rpc.sock"},
      {nullptr, "/home/\xfe", "/root/vexa/var/sockets/vexa_embedder/rpc.sock"},
      {"", "/home/u", "/vexa_embedder/rpc.sock"},
  };
  for (const auto& c : cases) {
    // Both values are passed as arguments, so the rows need no change to the process environment.
    // The message prints unset values as "(unset)" to tell them from empty ones.
    EXPECT_EQ(default_server_socket(c.socket_dir, c.home), c.expected)
        << (c.socket_dir ? c.socket_dir : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// The text is judged from left to right and the first fault decides. In "99999999999999999999x"
// the number leaves the 64-bit range before the 'x' is reached, so the error is about size and not
// about the digit.
TEST(DecimalInt, TakesSignAndDigitsOnlyAndReportsTheFirstFault) {
  // `expected` holds either the number or the reason for refusing it. Variants with different
  // alternatives are never equal, so a number where a reason is due fails the comparison, and the
  // other way round.
  struct Case {
    std::string text;
    std::variant<std::int64_t, std::string_view> expected;
  };
  // A lone sign is reported as an invalid digit, not as an empty string. Leading zeros are allowed
  // and stay decimal, "-0" is plain zero, and digits outside ASCII are refused.
  const std::vector<Case> cases = {
      {"0", std::int64_t{0}},
      {"-0", std::int64_t{0}},
      {"+12", std::int64_t{12}},
      {"007", std::int64_t{7}},
      {"", "cannot parse integer from empty string"},
      {"-", "invalid digit found in string"},
      {"--1", "invalid digit found in string"},
      {"1_000", "invalid digit found in string"},
      {"\xd9\xa1", "invalid digit found in string"},  // ARABIC-INDIC DIGIT ONE
      {"99999999999999999999x", "number too large to fit in target type"},
      {"-99999999999999999999x", "number too small to fit in target type"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_decimal_i64(c.text), c.expected) << c.text;
  }
}

// With m matching characters and t transpositions, the score is the mean of m/length1, m/length2
// and (m-t)/m. It is 1 for equal words and 0 for words with nothing in common.
TEST(Suggestion, ScoresLikeJaro) {
  // With an empty string the formula would divide by zero, so these results are fixed by rule: two
  // empty strings are equal, and an empty one shares nothing with "a".
  EXPECT_DOUBLE_EQ(jaro_similarity("", ""), 1.0);
  EXPECT_DOUBLE_EQ(jaro_similarity("a", ""), 0.0);
  EXPECT_DOUBLE_EQ(jaro_similarity("abc", "abc"), 1.0);
  EXPECT_DOUBLE_EQ(jaro_similarity("x", "y"), 0.0);
  // All six letters match and one pair is swapped: (6/6 + 6/6 + 5/6) / 3 = 0.944444.
  EXPECT_NEAR(jaro_similarity("martha", "marhta"), 0.944444, 1e-6);
  // Four letters match, d, i, o and n, while the two x stand too far apart to count: (4/5 + 4/8 +
  // 4/4) / 3 = 0.766667.
  EXPECT_NEAR(jaro_similarity("dixon", "dicksonx"), 0.766667, 1e-6);
  // Three letters match in order: (3/4 + 3/5 + 3/3) / 3 = 0.783333. It is the same pair of names
  // as in the rejected row where `--stop` after `search` brings up '--top-k'.
  EXPECT_NEAR(jaro_similarity("stop", "top-k"), 0.783333, 1e-6);
  // Counted in characters, not bytes.
  EXPECT_DOUBLE_EQ(jaro_similarity("caf\xc3\xa9", "caf\xc3\xa9"), 1.0);
  // Only the "t" matches, and both words count three characters: (1/3 + 1/3 + 1) / 3 = 0.555556.
  // Counted in bytes the first word would have length five and the score would differ.
  EXPECT_NEAR(jaro_similarity("\xc3\xa9t\xc3\xa9", "ete"), 0.555556, 1e-6);
  // A byte that starts no character counts as one value.
  EXPECT_NEAR(jaro_similarity("a\xff", "ab"), 2.0 / 3.0, 1e-9);
}

}  // namespace
}  // namespace vexa_cli
