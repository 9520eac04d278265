// The top-level error value: conversions from the failures the program meets and the report the
// entry point prints.

#include "../src/main/error_report.hpp"
#include <vexa_embedder/main/output.hpp>
#include "../src/main/invocation.hpp"

#include <openrpc/error/open_rpc_error.hpp>
#include <openrpc/json/reader.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace vexa_cli {
namespace {

// A single cause is indented by four spaces without a number. Two or more are numbered from 0,
// right-aligned in five columns, so 10 starts one column before 9. Further lines of a cause line
// up under its text: four spaces without a number, seven with one.
TEST(ErrorReport, RendersCausesLikeAChain) {
  struct Case {
    ErrorReport report;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ErrorReport{"plain"}, "plain"},
      {ErrorReport{"outer", {"inner"}}, "outer\n\nCaused by:\n    inner"},
      {ErrorReport{"outer", {"first", "second"}},
       "outer\n\nCaused by:\n    0: first\n    1: second"},
      {ErrorReport{"outer", {"two\nlines"}}, "outer\n\nCaused by:\n    two\n    lines"},
      {ErrorReport{"outer", {"a", "two\nlines"}},
       "outer\n\nCaused by:\n    0: a\n    1: two\n       lines"},
      {ErrorReport{"outer", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten\nlines"}},
       "outer\n\nCaused by:\n    0: 0\n    1: 1\n    2: 2\n    3: 3\n    4: 4\n    5: 5\n"
       "    6: 6\n    7: 7\n    8: 8\n    9: 9\n   10: ten\n       lines"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.report.render(), c.expected);
}

// Each kind of failure is worded in its own way, so a change in the order in which from tells them
// apart would show here.
TEST(ErrorReport, TakesEachKindOfFailureByItsDisplayText) {
  EXPECT_EQ(ErrorReport::from(openrpc::OpenRpcError::connection("boom")).render(),
            "Connection error: boom");
  const openrpc::json::JsonError json{"expected value", 1, 5};
  EXPECT_EQ(ErrorReport::from(json).render(), "expected value at line 1 column 5");
  // The context "writing" does not appear. Only the system's message and the error number are
  // kept, and the other system errors in these tests read the same way.
  EXPECT_EQ(ErrorReport::from(std::system_error(EPIPE, std::system_category(), "writing")).render(),
            "Broken pipe (os error 32)");
  EXPECT_EQ(ErrorReport::from(std::runtime_error("plain what")).render(), "plain what");
  // An answer that did not fit says where; any other allocation that failed says what ran out.
  EXPECT_EQ(ErrorReport::from(openrpc::OpenRpcError::out_of_memory(
                                  "Out of memory reading the answer from /s (7 bytes received)"))
                .render(),
            "Out of memory reading the answer from /s (7 bytes received)");
  EXPECT_EQ(ErrorReport::from(std::bad_alloc()).render(), "Out of memory");
  EXPECT_EQ(ErrorReport::from(std::bad_array_new_length()).render(), "Out of memory");
}

// Each throw_with_nested wraps the exception being handled, so the last one thrown is the
// outermost. It becomes the message, and the others follow as causes from the outside in, ending
// with the original system error.
TEST(ErrorReport, TurnsNestedExceptionsIntoCauses) {
  std::exception_ptr caught;
  try {
    try {
      try {
        throw std::system_error(ENOENT, std::system_category());
      } catch (...) {
        std::throw_with_nested(std::runtime_error("reading the corpus"));
      }
    } catch (...) {
      std::throw_with_nested(std::runtime_error("corpus-load failed"));
    }
  } catch (...) {
    // The exception_ptr keeps the whole chain alive after the handler has ended, so the report can
    // be built outside it.
    caught = std::current_exception();
  }
  const ErrorReport report = ErrorReport::from(caught);
  EXPECT_EQ(report.message(), "corpus-load failed");
  EXPECT_EQ(report.causes(), (std::vector<std::string>{"reading the corpus",
                                                       "No such file or directory (os error 2)"}));
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  std::string available() const {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};

TEST(FinishInvocation, PrintsResultsFirstThenTheReport) {
  Pipe out_pipe, err_pipe;
  Output out(out_pipe.fds[1]);
  Output err(err_pipe.fds[1]);
  out.write("Loading corpus (10 documents)...\n");
  // The status passed in is 0, yet the result is 1, because an exception overrides it. Both pipes
  // are read while the Outputs still exist, so the text must have been written by
  // finish_invocation at the latest and not by a destructor.
  const int status = finish_invocation(
      std::make_exception_ptr(ErrorReport{"load failed", {"Connection error: gone"}}), 0, out, err);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out_pipe.available(), "Loading corpus (10 documents)...\n");
  EXPECT_EQ(err_pipe.available(), "Error: load failed\n\nCaused by:\n    Connection error: gone\n");
}

// A status other than 0 passes through unchanged and is no reason to print an error when there is
// no exception.
TEST(FinishInvocation, PassesTheStatusThroughWhenAllWentWell) {
  Pipe out_pipe, err_pipe;
  Output out(out_pipe.fds[1]);
  Output err(err_pipe.fds[1]);
  out.write("ok\n");
  EXPECT_EQ(finish_invocation(nullptr, 0, out, err), 0);
  EXPECT_EQ(finish_invocation(nullptr, 2, out, err), 2);
  EXPECT_EQ(out_pipe.available(), "ok\n");
  EXPECT_EQ(err_pipe.available(), "");
}

TEST(FinishInvocation, ReportsResultsThatCouldNotBeWritten) {
  Pipe err_pipe;
  // No open file has descriptor -1, so writing to it fails with error 9. The call to write does
  // not throw; the failure surfaces in finish_invocation, which turns 0 into 1.
  Output out(-1);
  Output err(err_pipe.fds[1]);
  out.write("results\n");
  EXPECT_EQ(finish_invocation(nullptr, 0, out, err), 1);
  EXPECT_EQ(err_pipe.available(), "Error: Bad file descriptor (os error 9)\n");
}

}  // namespace
}  // namespace vexa_cli
