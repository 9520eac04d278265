// The whole program from the outside: what each kind of invocation prints, where, and with which
// exit status.

#include <vexa_embedder/main/dispatch.hpp>

#include <test_support/run_program.hpp>
#include <test_support/test_peer.hpp>
#include "program_path.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace vexa_cli {
namespace {

using test_support::Reply;
using test_support::run_program;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::TestPeer;
using testing::vexa_embedder_path;

RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) {
  return run_program(vexa_embedder_path(), args, options);
}

// The directory does not exist, so connecting fails without a server being involved.
constexpr const char* kNowhere = "/nonexistent-vexa-test/rpc.sock";

TEST(SocketPath, DropsOnlyTheUnixSchemePrefix) {
  EXPECT_EQ(socket_path("unix:///tmp/e.sock"), "/tmp/e.sock");
  EXPECT_EQ(socket_path("/tmp/e.sock"), "/tmp/e.sock");
  EXPECT_EQ(socket_path("unix:/tmp/e.sock"), "unix:/tmp/e.sock");
  EXPECT_EQ(socket_path("unix://relative.sock"), "relative.sock");
  EXPECT_EQ(socket_path("http://localhost/rpc"), "http://localhost/rpc");
  EXPECT_EQ(socket_path("unix://unix:///x"), "unix:///x");
}

TEST(Program, HelpGoesToStandardOutputWithStatusZero) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"help"}, {"help", "search"}, {"ns-create", "-h"}}) {
    const RunResult result = run(args);
    EXPECT_EQ(result.status, 0) << args.front();
    EXPECT_EQ(result.err, "");
    // The leading line feed demands that some text stands before the usage line.
    EXPECT_NE(result.out.find("\nUsage: vexa_embedder "), std::string::npos) << result.out;
  }
}

TEST(Program, HelpShowsTheServerDefaultOfTheEnvironment) {
  struct Case {
    std::map<std::string, std::optional<std::string>> env;
    std::string shown;
  };
  // VEXA_SOCKET_DIR wins over HOME. A value that is not valid UTF-8, here one with the byte 0xff,
  // is passed over in favour of HOME, and with neither variable set the path starts at /root. An
  // empty optional stands for an unset variable.
  const std::vector<Case> cases = {
      {{{"VEXA_SOCKET_DIR", "/run/x"}, {"HOME", "/home/u"}}, "/run/x/vexa_embedder/rpc.sock"},
      {{{"VEXA_SOCKET_DIR", "/run/\xff"}, {"HOME", "/home/u"}},
       "/home/u/vexa/var/sockets/vexa_embedder/rpc.sock"},
      {{{"VEXA_SOCKET_DIR", std::nullopt}, {"HOME", std::nullopt}},
       "/root/vexa/var/sockets/vexa_embedder/rpc.sock"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.env = c.env;
    const RunResult result = run({"--help"}, options);
    EXPECT_NE(result.out.find("Server Unix socket path [default: " + c.shown + "]\n"),
              std::string::npos)
        << result.out;
  }
}

TEST(Program, UsageErrorsGoToStandardErrorWithStatusTwo) {
  RunResult result = run({"ns-create"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "error: the following required arguments were not provided:\n"
            "  <NAME>\n"
            "\n"
            "Usage: vexa_embedder ns-create <NAME>\n"
            "\n"
            "For more information, try '--help'.\n");

  result = run({"search", "\xff\xfe"});
  EXPECT_EQ(result.status, 2);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the message open.
  EXPECT_EQ(result.err.rfind("error: invalid UTF-8 was detected in one or more arguments\n", 0), 0u)
      << result.err;

  // --start belongs to the program, not to a command: it is accepted ahead of health, as a later
  // test does, but not after it. -s is taken in both places.
  result = run({"health", "--start"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err.rfind("error: unexpected argument '--start' found\n", 0), 0u) << result.err;
}

TEST(Program, WithoutACommandFailsBeforeTouchingTheServer) {
  TestPeer peer;
  const RunResult result = run({"-s", peer.socket_path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "Error: No command specified. Use --help for usage, or --start to launch the "
            "service.\n");
  // The peer listens on the path given, so zero connections show that the missing command is
  // noticed before a connection is tried.
  EXPECT_EQ(peer.connections(), 0u);
}

TEST(Program, ConnectsToTheSocketWithOrWithoutTheUnixPrefix) {
  for (const std::string prefix : {"unix://", ""}) {
    TestPeer peer;
    peer.push(Reply::result(R"({"namespaces":[]})"));
    const RunResult result = run({"ns-list", "-s", prefix + peer.socket_path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "No namespaces found.\n");
    EXPECT_EQ(peer.methods(), std::vector<std::string>{"namespace.list"});
  }
}

TEST(Program, TakesAOneSlashUnixPrefixAsPartOfThePath) {
  TestPeer peer;
  // With one slash the text is a relative path that begins with unix:, and no such socket exists.
  // The peer does listen at the path behind it, so a program that stripped the prefix would
  // connect and be caught by the count below.
  const RunResult result = run({"health", "-s", "unix:" + peer.socket_path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err.rfind(
          "Error: Connection error: Failed to connect to unix:" + peer.socket_path() + ": ", 0),
      0u)
      << result.err;
  EXPECT_EQ(peer.connections(), 0u);
}

// Some of these commands show something early: clear its prompt, corpus-load and benchmark their
// progress lines. Connecting comes before that, so only the error appears, even with an answer to
// the prompt waiting on standard input.
TEST(Program, AnUnreachableServerFailsEveryCommandBeforeItPrintsAnything) {
  const std::vector<std::vector<std::string>> commands = {
      {"health"}, {"search", "q"}, {"clear"}, {"corpus-load"}, {"benchmark"}, {"ns-list"}};
  for (auto args : commands) {
    args.insert(args.end(), {"-s", kNowhere});
    RunOptions options;
    options.input = "y\n";
    const RunResult result = run(args, options);
    EXPECT_EQ(result.status, 1) << args.front();
    EXPECT_EQ(result.out, "") << args.front();
    EXPECT_EQ(
        result.err.rfind(
            std::string{"Error: Connection error: Failed to connect to "} + kNowhere + ": ", 0),
        0u)
        << result.err;
    // The first line feed is also the last character, so the error is a single line. The prefix
    // check has to stay beside this one: for an empty text both sides would be npos and compare
    // equal.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
}

TEST(Program, StartWinsOverStopAndOverACommand) {
  TestPeer service;
  RunOptions options;
  // With this socket both starting and stopping fail, and the wording of the failure tells which
  // was tried. That shows the precedence without launching anything.
  options.env["VEXA_PROC_SOCKET"] = kNowhere;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--start", "--stop"}, {"--start", "health", "-s", ""}}) {
    const RunResult result = run(args, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("Failed to start vexa_embedder: ", 0), 0u) << result.err;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }
  const RunResult stop = run({"--stop", "ns-list", "-s", service.socket_path()}, options);
  EXPECT_EQ(stop.status, 1);
  EXPECT_EQ(stop.err.rfind("Failed to stop vexa_embedder: ", 0), 0u) << stop.err;
  // Only the stop run was given this socket; had ns-list run, it would have connected here.
  EXPECT_EQ(service.connections(), 0u);
}

TEST(Program, StopsQuietlyWhenTheReaderOfItsOutputGoesAway) {
  TestPeer peer;
  std::string namespaces = "[";
  // The names alone come to over 200 kB, more than the 64 KiB a Linux pipe holds by default, so
  // the output cannot all fit in the pipe before the reader closes it.
  for (int i = 0; i < 20000; ++i) {
    if (i) namespaces += ',';
    namespaces += R"({"name":"namespace-)" + std::to_string(i) + R"(","doc_count":1})";
  }
  peer.push(Reply::result(R"({"namespaces":)" + namespaces + "]}"));
  RunOptions options;
  options.close_stdout_early = true;
  const RunResult result = run({"ns-list", "-s", peer.socket_path()}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out.rfind("Namespaces:\n", 0), 0u);
}

// Runs the program through the shell with the given redirections applied, so that it starts
// with some of its standard descriptors closed.
RunResult run_redirected(const std::string& redirections, const std::vector<std::string>& args,
                         const RunOptions& options = {}) {
  // The first word after a sh -c script becomes $0 and the others $@, so arguments reach the
  // program unsplit. exec puts the program in the shell's place, with the descriptors the shell
  // prepared. The redirections are pasted in as shell text, so a path in them needs its own
  // quotes.
  std::vector<std::string> shell_args{"-c", "exec \"$0\" \"$@\" " + redirections,
                                      vexa_embedder_path()};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  return run_program("/bin/sh", shell_args, options);
}

TEST(Program, RunsWithClosedStandardDescriptorsAsIfTheyWereEmpty) {
  // Output to a closed descriptor is lost, not written into whatever the program opens next.
  {
    TestPeer peer;
    peer.push(Reply::result(R"({"namespaces":[{"name":"docs","doc_count":1}]})"));
    // A new descriptor gets the lowest free number, so with 1 closed a socket opened later could
    // become descriptor 1 and receive the report meant for standard output.
    const RunResult result = run_redirected(">&-", {"ns-list", "-s", peer.socket_path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(peer.methods(), std::vector<std::string>{"namespace.list"});
  }
  {
    const RunResult result = run_redirected(">&-", {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
  // A closed standard input reads as end of input: the confirmation is declined.
  {
    TestPeer peer;
    const RunResult result = run_redirected("<&-", {"clear", "-s", peer.socket_path()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Are you sure you want to clear all documents? [y/N] Cancelled.\n");
    EXPECT_EQ(result.err, "");
    // Requests are counted here, not connections, because clear connects before it asks.
    EXPECT_EQ(peer.requests().size(), 0u);
  }
  // A standard input that cannot be read is an error, not a declined confirmation.
  {
    TestPeer peer;
    const std::string file = peer.directory() + "/input";
    // 0> opens the file for writing only, so a read from descriptor 0 fails with EBADF, error 9.
    // It also creates the file, which is why it is unlinked afterwards.
    const RunResult result =
        run_redirected("0>\"" + file + "\"", {"clear", "-s", peer.socket_path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Are you sure you want to clear all documents? [y/N] ");
    EXPECT_EQ(result.err, "Error: Bad file descriptor (os error 9)\n");
    EXPECT_EQ(peer.requests().size(), 0u);
    ::unlink(file.c_str());
  }
  // Errors that cannot be shown still end with status 1.
  {
    const RunResult result = run_redirected("2>&-", {"health", "-s", kNowhere});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
  }
}

// /dev/full can be opened, but writes to it fail with ENOSPC, unlike a closed descriptor. The
// status is then all a caller has to tell help, 0, from a usage error, 2.
TEST(Program, HelpAndUsageErrorsKeepTheirStatusWhenTheirTextCannotBeWritten) {
  {
    const RunResult result = run_redirected(">/dev/full", {"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
  }
  {
    const RunResult result = run_redirected("2>/dev/full", {"--no-such-option"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
  }
}

TEST(Program, StopsAbnormallyWhenTheEventLoopCannotBeBuilt) {
#if defined(VEXA_SANITIZED)
  GTEST_SKIP() << "a sanitized build is linked dynamically, and its loader needs descriptors too";
#endif
  // Descriptors 0 to 2 leave none for the loop's own.
  const std::vector<std::string> shell_args{
      "-c", "ulimit -n 3 && exec \"$0\" \"$@\"", vexa_embedder_path(), "health", "-s", kNowhere};
  // The limit is set in the shell and carries over through exec. With 3 the highest usable number
  // is 2, so the loop's first descriptor is refused with EMFILE, error 24. The program ends before
  // it tries to connect, hence no word about the socket.
  const RunResult result = run_program("/bin/sh", shell_args);
  EXPECT_EQ(result.status, 128 + SIGABRT);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Failed building the Runtime: Too many open files (os error 24)\n");
}

}  // namespace
}  // namespace vexa_cli
