/*
 * Runs the add, delete, count and clear commands against a test peer, checking their output, exit
 * status and requests. Plain cases are tables for run_cases; clear also needs cases built in a
 * loop and runs through a shell, because its behaviour depends on the standard streams. Unless
 * forced, clear prints a prompt, reads one line and sends its request only after a confirming
 * answer, so the tests check both what was printed and whether the peer was contacted.
 */
#include "command_cases.hpp"

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// The namespace is sent only when given, and the one printed comes from the result, falling back
// to 'default'. Ids and texts are not trimmed or rejected when empty: " a/1 " keeps its spaces,
// and non-ASCII characters go out as they are.
TEST(DocumentCommandsTest, Add) {
  run_cases({
      {.name = "one document, no namespace",
       .args = {"add", "a1", "hello"},
       .result = R"({"namespace":"default","total":5,"added":1})",
       .method = "index.add",
       .params = R"({"docs":[{"id":"a1","text":"hello"}]})",
       .out = "Document added to namespace 'default'. Total documents: 5\n"},
      {.name = "texts go as typed, escaped only where JSON needs it",
       .args = {"add", " a/1 ", "say \"hi\"\\\n\tnaïve €", "-n", "docs"},
       .result = R"({"namespace":"docs"})",
       .method = "index.add",
       .params = R"({"docs":[{"id":" a/1 ","text":"say \"hi\"\\\n\tnaïve €"}],"namespace":"docs"})",
       .out = "Document added to namespace 'docs'. Total documents: 0\n"},
      {.name = "empty result",
       .args = {"add", "", ""},
       .result = "{}",
       .method = "index.add",
       .params = R"({"docs":[{"id":"","text":""}]})",
       .out = "Document added to namespace 'default'. Total documents: 0\n"},
  });
}

// The message mixes two sources: the id comes from the command line, the namespace from the
// result. A result without a namespace therefore prints 'default' even after -n docs. A missing
// count reads as 0, but one of the wrong type, such as "42" in quotes, is an error with status 1.
TEST(DocumentCommandsTest, DeleteAndCount) {
  run_cases({
      {.name = "deleted",
       .args = {"-n", "docs", "delete", "a1"},
       .result = R"({"deleted":true,"id":"a1","namespace":"docs"})",
       .method = "index.delete",
       .params = R"({"id":"a1","namespace":"docs"})",
       .out = "Document 'a1' deleted from namespace 'docs'.\n"},
      {.name = "not found is a normal outcome",
       .args = {"delete", "a1"},
       .result = R"({"deleted":false})",
       .method = "index.delete",
       .params = R"({"id":"a1"})",
       .out = "Document 'a1' not found in namespace 'default'.\n"},
      {.name = "the requested namespace is not shown in its place",
       .args = {"-n", "docs", "delete", "a1"},
       .result = R"({"deleted":false})",
       .method = "index.delete",
       .params = R"({"id":"a1","namespace":"docs"})",
       .out = "Document 'a1' not found in namespace 'default'.\n"},
      {.name = "the requested id is shown",
       .args = {"delete", "a1"},
       .result = R"({"deleted":true,"id":"other"})",
       .method = "index.delete",
       .params = R"({"id":"a1"})",
       .out = "Document 'a1' deleted from namespace 'default'.\n"},
      {.name = "count with a namespace",
       .args = {"count", "-n", "docs"},
       .result = R"({"count":42,"namespace":"docs"})",
       .method = "index.count",
       .params = R"({"namespace":"docs"})",
       .out = "Document count in 'docs': 42\n"},
      {.name = "count without one",
       .args = {"count"},
       .result = "{}",
       .method = "index.count",
       .params = "{}",
       .out = "Document count in 'default': 0\n"},
      {.name = "a count of the wrong type",
       .args = {"count"},
       .result = R"({"count":"42"})",
       .method = "index.count",
       .params = "{}",
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: "
              "string \"42\", expected i64\n",
       .status = 1},
  });
}

// Has no newline at its end, so the outcome follows on the same line of the expected output.
constexpr const char* kPrompt = "Are you sure you want to clear all documents? [y/N] ";

// A declined answer must send nothing and still exit with 0. The absent input stands for
// /dev/null, which ends at once and so declines just like an empty string.
TEST(DocumentCommandsTest, ClearAsksFirst) {
  const std::string cleared = "Index cleared for namespace 'docs'.\n";
  const std::string result = R"({"cleared":true,"namespace":"docs"})";
  struct Answer {
    std::optional<std::string> input;
    bool confirms;
  };
  const Answer answers[] = {
      {"y\n", true},     {"Y\n", true},   {" y\t\n", true}, {"y", true}, {"\xC2\xA0y\r\n", true},
      {"yes\n", false},  {"n\n", false},  {"\n", false},    {"", false}, {std::nullopt, false},
      {"y es\n", false}, {"Yy\n", false},
  };
  for (const Answer& a : answers) {
    // For a declined answer the empty result scripts no reply and the empty method makes run_case
    // require that no request arrives; params is then not looked at.
    run_case({.name = std::string("answer ").append(a.input.value_or("(none)")),
              .args = {"clear"},
              .result = a.confirms ? result : "",
              .method = a.confirms ? "index.clear" : "",
              .params = "{}",
              .out = kPrompt + (a.confirms ? cleared : "Cancelled.\n"),
              .input = a.input});
  }
}

// The forced row supplies "n" as input to show that it has no effect. In the third row the first
// line decides, so the "n" after "y" does not cancel.
TEST(DocumentCommandsTest, Clear) {
  run_cases({
      {.name = "--force neither asks nor reads",
       .args = {"-n", "docs", "clear", "--force"},
       .result = R"({"cleared":false,"namespace":"docs"})",
       .method = "index.clear",
       .params = R"({"namespace":"docs"})",
       .out = "Index cleared for namespace 'docs'.\n",
       .input = "n\n"},
      {.name = "-f with an empty result",
       .args = {"clear", "-f"},
       .result = "{}",
       .method = "index.clear",
       .params = "{}",
       .out = "Index cleared for namespace 'default'.\n"},
      {.name = "only the answer's line is read",
       .args = {"clear"},
       .result = "{}",
       .method = "index.clear",
       .params = "{}",
       .out = std::string(kPrompt) + "Index cleared for namespace 'default'.\n",
       .input = "y\nn\n"},
      {.name = "a service error leaves the prompt alone on stdout",
       .args = {"clear", "-n", "locked"},
       .reply = Reply::error(-32000, "namespace is read-only"),
       .method = "index.clear",
       .params = R"({"namespace":"locked"})",
       .out = kPrompt,
       .err = "Error: RPC error -32000: namespace is read-only\n",
       .status = 1,
       .input = "Y\n"},
  });
}

// Runs vexa_embedder through the shell so that its standard streams can be redirected.
test_support::RunResult run_redirected(const std::string& socket, const std::string& redirects) {
  // After -c and the script, sh takes the next arguments as $0 and $1, so the program and socket
  // paths need no quoting. The redirects are spliced in as shell syntax. With exec the program
  // replaces the shell, and its own exit status is reported.
  std::string script = "exec \"$0\" -s \"$1\" clear ";
  script += redirects;
  return test_support::run_program("/bin/sh", {"-c", script, vexa_embedder_path(), socket});
}

// Redirections apply from left to right: in the second case stderr takes over the captured stdout
// before stdout moves to /dev/null, which discards the prompt.
TEST(DocumentCommandsTest, ClearFailsOnBrokenStreams) {
  struct {
    std::string redirects;
    std::string err;
  } cases[] = {
      // The prompt cannot be flushed: nothing is read and nothing is sent.
      {"> /dev/full", "Error: No space left on device (os error 28)\n"},
      // The answer cannot be read.
      {"< / 2>&1 >/dev/null", "Error: Is a directory (os error 21)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirects);
    test_support::TestPeer peer;
    // A reply is ready, so a request sent by mistake would be answered and the run would not fail
    // for lack of one.
    peer.push(Reply::result("{}"));
    auto run = run_redirected(peer.socket_path(), c.redirects);
    // The message arrives on stderr in the first case and on stdout in the second, so the two are
    // joined.
    EXPECT_EQ(run.out + run.err, c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(peer.requests().empty());
  }
}

// The program must not read ahead: a buffered read would swallow "next" and the shell would print
// [] instead of [next].
TEST(DocumentCommandsTest, ClearLeavesTheRestOfTheInputUnread) {
  struct {
    std::string flags;
    std::string input;
    std::string out;
  } cases[] = {
      {"--force", "n\n", "Index cleared for namespace 'default'.\n[n]"},
      {"", "y\nnext\n", std::string(kPrompt) + "Index cleared for namespace 'default'.\n[next]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    test_support::TestPeer peer;
    peer.push(Reply::result("{}"));
    // The shell reads what is left of the same standard input after the program.
    std::string script = "\"$0\" -s \"$1\" clear ";
    // There is no exec here, since the shell has to outlive the program. An empty IFS and -r keep
    // the line's spaces and backslashes as they are.
    script.append(c.flags).append("; IFS= read -r rest; printf '[%s]' \"$rest\"");
    test_support::RunOptions options;
    options.input = c.input;
    auto run = test_support::run_program(
        "/bin/sh", {"-c", script, vexa_embedder_path(), peer.socket_path()}, options);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    // This is the status of printf, the script's last command; that clear worked is shown by the
    // output and the recorded method.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(peer.methods(), std::vector<std::string>{"index.clear"});
  }
}

}  // namespace
}  // namespace vexa_cli::testing
