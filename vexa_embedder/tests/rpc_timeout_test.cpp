// VEXA_RPC_TIMEOUT: how its value is read, and what a call bounded by it shows.

#include "main/rpc_timeout.hpp"
#include "main/error_report.hpp"

#include "test_support/run_program.hpp"
#include "test_support/test_peer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vexa_cli {
namespace {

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
  return test_support::run_program(test_support::vexa_embedder_path(), args, options);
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    TestPeer peer;
    peer.on_method("action.set", {Reply::result(R"({"ok":true})")});
    peer.on_method("service.set", {Reply::result(R"({"ok":true})")});
    peer.on_method("service.restart", {Reply::result(R"({"job_id":1,"ok":true})")});
    peer.on_method("service.status", {Reply::result(R"({"state":"running"})").with_delay(1h)});
    RunOptions options;
    options.env["VEXA_RPC_TIMEOUT"] = "0.3";
    options.env["VEXA_PROC_SOCKET"] = peer.socket_path();
    const RunResult result = vexa({c.flag}, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              c.message + "Timeout: no answer from " + peer.socket_path() + " within 0.3s\n");
  }
}

}  // namespace
}  // namespace vexa_cli
