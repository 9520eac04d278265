// run_program, the helper that the end-to-end tests run the executable with.

#include <test_support/run_program.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using test_support::run_program;
using test_support::RunOptions;

// Runs a script with sh -c, so a test can choose output, exit status and signals in one line of
// shell.
test_support::RunResult sh(const std::string& script, const RunOptions& options = {}) {
  return run_program("/bin/sh", {"-c", script}, options);
}

TEST(RunProgramTest, CapturesBothStreamsAndTheExitStatus) {
  auto result = sh("printf 'to out'; printf 'to err' >&2; exit 3");
  EXPECT_EQ(result.out, "to out");
  EXPECT_EQ(result.err, "to err");
  EXPECT_EQ(result.status, 3);
}

// More than a pipe holds, on stderr first, then on stdout: reading one stream to its end
// before the other would never finish.
TEST(RunProgramTest, LargeOutputOnBothStreamsDoesNotBlock) {
  auto result =
      sh("head -c 3000000 /dev/zero | tr '\\0' e >&2; head -c 3000000 /dev/zero | tr '\\0' o");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string(3000000, 'o'));
  EXPECT_EQ(result.err, std::string(3000000, 'e'));
}

TEST(RunProgramTest, FeedsStandardInput) {
  RunOptions options;
  // Passes the pipe size by far: if the whole input were written before any output was read, cat
  // would block on its full output pipe and stop reading.
  options.input = std::string(2000000, 'i') + "\nend";
  auto result = run_program("cat", {}, options);
  EXPECT_EQ(result.status, 0);
  // Compared inside EXPECT_TRUE so that a failure prints the size, not two strings of 2 MB.
  EXPECT_TRUE(result.out == *options.input) << result.out.size();

  EXPECT_EQ(run_program("cat", {}).out, "");  // /dev/null without input
}

TEST(RunProgramTest, ChildThatIgnoresItsInputIsNoProblem) {
  RunOptions options;
  // The shell exits without reading, so the writing side meets a closed pipe; that must not end
  // the test process or hide status 4.
  options.input = std::string(10000000, 'x');
  EXPECT_EQ(sh("exit 4", options).status, 4);
}

TEST(RunProgramTest, AppliesEnvironmentChanges) {
  ::setenv("VEXA_RUN_PROGRAM_KEPT", "kept", 1);
  ::setenv("VEXA_RUN_PROGRAM_GONE", "gone", 1);
  RunOptions options;
  options.env["VEXA_RUN_PROGRAM_SET"] = "set";
  // An empty optional removes the variable from the child's environment, which differs from
  // setting it to "".
  options.env["VEXA_RUN_PROGRAM_GONE"] = std::nullopt;
  // ${NAME-unset} without a colon gives "unset" only if the variable does not exist; one that is
  // set but empty would print nothing.
  auto result = sh(R"(printf '%s|%s|%s' "$VEXA_RUN_PROGRAM_KEPT" "$VEXA_RUN_PROGRAM_SET" )"
                   R"("${VEXA_RUN_PROGRAM_GONE-unset}")",
                   options);
  EXPECT_EQ(result.out, "kept|set|unset");
  ::unsetenv("VEXA_RUN_PROGRAM_KEPT");
  ::unsetenv("VEXA_RUN_PROGRAM_GONE");
}

TEST(RunProgramTest, ReportsASignalAs128PlusItsNumber) {
  // $$ is the shell's own process id, so the shell itself dies of the signal and the status is
  // 137.
  EXPECT_EQ(sh("kill -9 $$").status, 128 + 9);
}

TEST(RunProgramTest, ClosingStdoutEarlyBreaksTheWritersPipe) {
  RunOptions options;
  options.close_stdout_early = true;
  // yes writes without end, so the run finishes only because its output pipe is closed.
  auto result = run_program("yes", {}, options);
  EXPECT_FALSE(result.out.empty());
  EXPECT_EQ(result.status, 128 + 13);  // SIGPIPE
}

TEST(RunProgramTest, MissingProgramThrows) {
  EXPECT_THROW(run_program("/nonexistent/program", {}), std::runtime_error);
}

}  // namespace
