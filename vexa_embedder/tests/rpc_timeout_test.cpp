// VEXA_RPC_TIMEOUT: how its value is read, and what a call bounded by it shows; and what an
// answer that does not fit in memory shows.

#include <vexa_embedder/main/rpc_timeout.hpp>
#include "../src/main/error_report.hpp"

#include <test_support/run_program.hpp>
#include <test_support/test_peer.hpp>
#include "program_path.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vexa_cli {
namespace {

using testing::vexa_embedder_path;
using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using test_support::Reply;
using test_support::RunOptions;
using test_support::RunResult;
using test_support::TestPeer;

TEST(RpcTimeout, DigitsWithAnOptionalFractionAreSeconds) {
  struct Case {
    std::optional<std::string> value;
    nanoseconds duration;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 0ns, ""},
      {"", 0ns, ""},
      {"0", 0ns, ""},
      {"0.000", 0ns, ""},
      {"2", 2s, "2s"},
      {"0.5", 500ms, "0.5s"},
      {"02.50", 2500ms, "02.50s"},
      {"0.000000001", 1ns, "0.000000001s"},
      // Past nanoseconds a positive value rounds up rather than becoming "no limit".
      {"0.0000000001", 1ns, "0.0000000001s"},
      {"99999999999999999999", nanoseconds(1'000'000'000LL * 1'000'000'000LL),
       "99999999999999999999s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.value_or("<unset>"));
    const openrpc::CallLimit limit = rpc_call_limit(c.value);
    EXPECT_EQ(limit.duration, c.duration);
    EXPECT_EQ(limit.bounded(), c.duration.count() > 0);
    EXPECT_EQ(limit.shown, c.shown);
  }
}

TEST(RpcTimeout, AnythingElseIsRejected) {
  for (const std::string value :
       {"abc", "-1", "+1", " 2", "2 ", "1e1", "inf", "nan", ".5", "5.", "1.2.3", "0x10", "1,5"}) {
    try {
      rpc_call_limit(value);
      ADD_FAILURE() << "accepted '" << value << "'";
    } catch (const ErrorReport& e) {
      EXPECT_EQ(e.message(),
                "invalid VEXA_RPC_TIMEOUT '" + value + "': expected a number of seconds");
    }
  }
}

RunResult vexa(const std::vector<std::string>& args, RunOptions options) {
  return test_support::run_program(vexa_embedder_path(), args, options);
}

TEST(RpcTimeoutProgram, AnInvalidValueFailsBeforeAnythingIsSent) {
  TestPeer peer;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"health", "-s", peer.socket_path()}, {"--start"}, {"--stop"}}) {
    RunOptions options;
    options.env["VEXA_RPC_TIMEOUT"] = "-1";
    options.env["VEXA_PROC_SOCKET"] = peer.socket_path();
    const RunResult result = vexa(args, options);
    EXPECT_EQ(result.status, 1) << args.front();
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: invalid VEXA_RPC_TIMEOUT '-1': expected a number of seconds\n");
  }
  EXPECT_EQ(peer.connections(), 0u);
}

TEST(RpcTimeoutProgram, AServiceThatDoesNotAnswerInTimeEndsTheCommandWithTimeout) {
  const std::vector<Reply> replies = {
      Reply::result(R"({"status":"ok"})").with_delay(1h),
      Reply::close_mid_body(R"({"jsonrpc":"2.0","result":{"sta)", 100).with_hold(1h),
  };
  for (const Reply& reply : replies) {
    TestPeer peer;
    peer.push(reply);
    RunOptions options;
    options.env["VEXA_RPC_TIMEOUT"] = "0.3";
    const RunResult result = vexa({"health", "-s", peer.socket_path()}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // One line: no connection-error diagnostic of the transport.
    EXPECT_EQ(result.err,
              "Error: Timeout: no answer from " + peer.socket_path() + " within 0.3s\n");
  }
}

TEST(RpcTimeoutProgram, AProcessManagerThatStopsAnsweringFailsTheLifecycleStep) {
  struct Case {
    std::string flag;
    std::string message;  // before the Timeout text
  };
  const std::vector<Case> cases = {
      // The status polls of the wait are bounded one by one.
      {"--start", "Failed to start vexa_embedder: service_status failed: "},
      {"--stop", "Failed to stop vexa_embedder: service_status failed for vexa_embedder: "},
  };
  // A status answer that never comes, and one that keeps arriving as fast as it is read.
  const std::string chunk = "100000\r\n" + std::string(1 << 20, '7') + "\r\n";
  const std::vector<Reply> statuses = {
      Reply::result(R"({"state":"running"})").with_delay(1h),
      Reply::stream("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n", chunk,
                    std::size_t{1} << 30)
          .with_hold(20s),
  };
  for (const Case& c : cases) {
    for (const Reply& status : statuses) {
      SCOPED_TRACE(c.flag + (status.kind == Reply::Kind::Stream ? " fast" : " silent"));
      TestPeer peer;
      peer.on_method("action.set", {Reply::result(R"({"ok":true})")});
      peer.on_method("service.set", {Reply::result(R"({"ok":true})")});
      peer.on_method("service.restart", {Reply::result(R"({"job_id":1,"ok":true})")});
      peer.on_method("service.status", {status});
      RunOptions options;
      options.env["VEXA_RPC_TIMEOUT"] = "0.3";
      options.env["VEXA_PROC_SOCKET"] = peer.socket_path();
      const auto start = std::chrono::steady_clock::now();
      const RunResult result = vexa({c.flag}, options);
      const auto elapsed = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err,
                c.message + "Timeout: no answer from " + peer.socket_path() + " within 0.3s\n");
      // Every call before the status is answered at once; a loose bound for the whole run.
      EXPECT_LT(elapsed, 5s);
    }
  }
}

// Answers that keep arriving as fast as the client reads. A limit that fell between two reads
// used to be lost: the reading went on to the end of the body, and past the memory there was.
// Here each answer stops short of its end and then stalls, so that reading on shows as a wait
// far past the limit.
TEST(RpcTimeoutProgram, AnAnswerArrivingFastIsCutOffAtTheLimit) {
  constexpr std::size_t kPiece = 1 << 20;
  const std::string bytes(kPiece, '7');
  const std::string chunk = "100000\r\n" + bytes + "\r\n";  // 0x100000 == kPiece
  constexpr std::size_t kLong = std::size_t{1} << 30;
  constexpr std::size_t kDeclared = 200'000'000;
  struct Case {
    std::string name;
    Reply reply;
  };
  const std::vector<Case> cases = {
      {"endless chunked body",
       Reply::stream("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n", chunk, kLong)},
      {"200 MB content-length body",
       Reply::stream("HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(kDeclared) + "\r\n\r\n",
                     bytes, kDeclared - 1)},
      {"endless close-delimited body",
       Reply::stream("HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n", bytes, kLong)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer;
    Reply reply = c.reply;
    peer.push(reply.with_hold(20s));
    RunOptions options;
    options.env["VEXA_RPC_TIMEOUT"] = "0.3";
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = vexa({"health", "-s", peer.socket_path()}, options);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "Error: Timeout: no answer from " + peer.socket_path() + " within 0.3s\n");
    EXPECT_LT(elapsed, 1500ms);
  }
}

// The program under a cap on its address space, as a shell's `ulimit -v` sets it. Sanitizers
// need far more address space than any such cap, and their allocator stops the process where
// an allocation fails, so these runs are left to plain builds.
#if defined(VEXA_SANITIZED)
#define VEXA_SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "allocation failures stop a sanitized process"
#else
#define VEXA_SKIP_UNDER_SANITIZERS() (void)0
#endif

// A fault shows as a Timeout rather than as a test that waits for its peer.
const RunOptions kGuard = [] {
  RunOptions options;
  options.env["VEXA_RPC_TIMEOUT"] = "30";
  return options;
}();

RunResult vexa_in_memory(std::size_t kilobytes, const std::vector<std::string>& args) {
  std::vector<std::string> shell_args = {
      "-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
      vexa_embedder_path()};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  return test_support::run_program("/bin/sh", shell_args, kGuard);
}

constexpr std::size_t kCapKilobytes = 200'000;

TEST(OutOfMemoryProgram, AnAnswerThatDoesNotFitWhileItArrivesIsOneClearError) {
  VEXA_SKIP_UNDER_SANITIZERS();
  {
    // Declared larger than the cap: it fails once the head is in, while the peer waits.
    TestPeer peer;
    const std::string head = "HTTP/1.1 200 OK\r\ncontent-length: 300000000\r\n\r\n";
    peer.push(Reply::raw(head).with_hold(20s));
    const RunResult result = vexa_in_memory(kCapKilobytes, {"health", "-s", peer.socket_path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "Error: Out of memory reading the answer from " + peer.socket_path() +
                              " (" + std::to_string(head.size()) + " bytes received)\n");
  }
  {
    // Without a declared length it fails when the body outgrows the cap.
    TestPeer peer;
    const std::string chunk = "100000\r\n" + std::string(1 << 20, '7') + "\r\n";
    peer.push(Reply::stream("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n", chunk,
                            std::size_t{1} << 30));
    const RunResult result = vexa_in_memory(kCapKilobytes, {"health", "-s", peer.socket_path()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    std::smatch match;
    const std::regex line("Error: Out of memory reading the answer from " + peer.socket_path() +
                          " \\(([0-9]+) bytes received\\)\n");
    ASSERT_TRUE(std::regex_match(result.err, match, line)) << result.err;
    const std::uint64_t received = std::stoull(match[1]);
    EXPECT_GT(received, 30'000'000u);
    EXPECT_LT(received, kCapKilobytes * 1024);
  }
}

TEST(OutOfMemoryProgram, AnAnswerThatDoesNotFitWhileItIsDecodedIsOneClearError) {
  VEXA_SKIP_UNDER_SANITIZERS();
  // The body fits under the cap, but not once more beside it as the decoded status.
  TestPeer peer;
  Reply reply = Reply::result(R"({"status":")" + std::string(120'000'000, 's') + R"("})");
  peer.push(reply);
  const std::size_t body_size = reply.body.size() + std::to_string(1).size() + 1;  // id 1, '}'
  const RunResult result = vexa_in_memory(kCapKilobytes, {"health", "-s", peer.socket_path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: Out of memory decoding the answer from " + peer.socket_path() +
                            " (" + std::to_string(body_size) + " bytes)\n");
}

TEST(OutOfMemoryProgram, ADeclaredLengthLargerThanTheAddressSpaceFailsAtOnce) {
  VEXA_SKIP_UNDER_SANITIZERS();
  TestPeer peer;
  const std::string head = "HTTP/1.1 200 OK\r\ncontent-length: 1000000000000000000\r\n\r\n";
  peer.push(Reply::raw(head).with_hold(1h));
  const RunResult result = vexa({"health", "-s", peer.socket_path()}, kGuard);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Error: Out of memory reading the answer from " + peer.socket_path() +
                            " (" + std::to_string(head.size()) + " bytes received)\n");
}

}  // namespace
}  // namespace vexa_cli
