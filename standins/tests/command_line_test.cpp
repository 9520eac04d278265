// The stand-ins' command lines: values in both spellings, the help screen with its defaults, and
// usage errors with status 2.

#include "../src/common/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace standins {
namespace {

// Checks the command-line parser by feeding it lists of words and comparing the status, the normal
// output and the error text it gives back. `Programs` ties a parser to its own fields, whose
// initial values serve as the defaults, and `parse` captures both streams in an `Outcome`. An
// empty status means that the program should carry on, 0 that help was printed, and 2 that the
// usage was wrong. Parsing writes into the fields, so each parse gets a fresh `Programs`.
struct Programs {
  std::string socket = "/run/s.sock";
  std::string state_dir;
  unsigned port = 8092;
  CommandLine command_line{"A stand-in"};

  // The parser keeps hold of these members and writes to them later, so a copied `Programs` would
  // still fill the original's fields. The order of registration is the order on the help screen.
  Programs() {
    command_line.add_option("--socket", socket, "Unix socket to listen on");
    command_line.add_option_without_default("--state-dir", state_dir, "Log directory");
    command_line.add_port_option("--port", port, "TCP port");
  }
};

struct Outcome {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Outcome parse(Programs& programs, std::vector<std::string> words) {
  // The program name comes first, as in argv; it reappears in the usage line and before each error
  // message.
  words.insert(words.begin(), "standin");
  std::ostringstream out, err;
  const auto status = programs.command_line.parse(words, out, err);
  return {status, out.str(), err.str()};
}

TEST(StandinCommandLine, TakesValuesInBothSpellingsAndKeepsDefaults) {
  Programs defaults;
  EXPECT_EQ(parse(defaults, {}).status, std::nullopt);
  EXPECT_EQ(defaults.socket, "/run/s.sock");
  EXPECT_EQ(defaults.state_dir, "");
  EXPECT_EQ(defaults.port, 8092u);

  Programs given;
  const Outcome outcome =
      parse(given, {"--socket", "/tmp/a.sock", "--state-dir=/tmp/logs", "--port=0"});
  EXPECT_EQ(outcome.status, std::nullopt);
  EXPECT_EQ(outcome.out + outcome.err, "");
  EXPECT_EQ(given.socket, "/tmp/a.sock");
  EXPECT_EQ(given.state_dir, "/tmp/logs");
  EXPECT_EQ(given.port, 0u);

  Programs largest;
  // 65535 is the top of the port range, as 0 above is the bottom. "--socket=" gives an explicit
  // empty value, whereas a bare "--socket" is an error.
  EXPECT_EQ(parse(largest, {"--port", "65535", "--socket="}).status, std::nullopt);
  EXPECT_EQ(largest.port, 65535u);
  EXPECT_EQ(largest.socket, "");
}

TEST(StandinCommandLine, HelpShowsEveryOptionWithItsDefault) {
  const std::string expected =
      "A stand-in\n"
      "\n"
      "Usage: standin [OPTIONS]\n"
      "\n"
      "Options:\n"
      "  -h, --help          Print this help and exit\n"
      "  --socket <TEXT>     Unix socket to listen on [default: /run/s.sock]\n"
      "  --state-dir <TEXT>  Log directory\n"
      "  --port <PORT>       TCP port [default: 8092]\n";
  for (const char* help : {"--help", "-h"}) {
    Programs programs;
    // Help shows the default 8092 although the port was just set to 1, and it ends parsing, so the
    // unknown option after it raises no error.
    const Outcome outcome = parse(programs, {"--port", "1", help, "--bogus"});
    EXPECT_EQ(outcome.status, 0) << help;
    EXPECT_EQ(outcome.out, expected) << help;
    EXPECT_EQ(outcome.err, "") << help;
  }
}

TEST(StandinCommandLine, RejectsWhatDoesNotFitWithStatusTwo) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, "unexpected argument '--bogus'"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"-s", "x"}, "unexpected argument '-s'"},
      {{"--socket"}, "--socket needs a value <TEXT>"},
      {{"--socket", "a", "--socket=b"}, "--socket was given more than once"},
      {{"--port", "65536"},
       "invalid value '65536' for --port: expected a port number from 0 to 65535"},
      {{"--port=-1"}, "invalid value '-1' for --port: expected a port number from 0 to 65535"},
      {{"--port", "80x"}, "invalid value '80x' for --port: expected a port number from 0 to 65535"},
      {{"--port="}, "invalid value '' for --port: expected a port number from 0 to 65535"},
  };
  for (const auto& c : cases) {
    Programs programs;
    const Outcome outcome = parse(programs, c.words);
    EXPECT_EQ(outcome.status, 2) << c.message;
    EXPECT_EQ(outcome.out, "") << c.message;
    EXPECT_EQ(outcome.err, "standin: " + c.message + "\nRun with --help for more information.\n");
  }
}

}  // namespace
}  // namespace standins
