// The time limit of a call: a timer of the event loop bounds the whole exchange.

#include <openrpc/json/record.hpp>
#include <openrpc/transport/open_rpc_transport.hpp>
#include <test_support/run_coroutine.hpp>
#include <test_support/test_peer.hpp>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using openrpc::CallLimit;
using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;
using test_support::Reply;
using test_support::run;
using test_support::TestPeer;

// The result of the calls below: `fields` ties the key "value" to the member, so kValue decodes to
// "v".
struct ValueResult {
  std::optional<std::string> value;
  static constexpr std::string_view record_name = "ValueResult";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("value", &ValueResult::value)};
  }
};

struct NoParams {
  static constexpr std::string_view record_name = "NoParams";
  static constexpr auto fields() { return std::tuple{}; }
};

// The text is what the timeout message shows after "within", so it has to be changed together with
// the duration.
const CallLimit kShortLimit{300ms, "0.3s"};
const std::string kValue = R"({"value":"v"})";

// Lets an OpenRpcError through, which call_error relies on.
std::optional<std::string> call(OpenRpcTransport& transport) {
  return run(transport.call<ValueResult>("m", NoParams{})).value;
}

OpenRpcError call_error(OpenRpcTransport& transport) {
  try {
    call(transport);
  } catch (const OpenRpcError& e) {
    return e;
  }
  // Marks the test failed without ending it; the error returned next only gives the caller
  // something to compare.
  ADD_FAILURE() << "the call succeeded";
  return OpenRpcError::invalid_response("<no error>");
}

TEST(CallLimit, APeerThatDoesNotFinishItsAnswerInTimeFailsTheCallWithTimeout) {
  struct Case {
    const char* what;
    Reply reply;
  };
  // Each peer stalls for an hour at another stage of the answer, so within the test's time only
  // the 300 ms limit can end the call.
  const Case cases[] = {
      {"never answers", Reply::result(kValue).with_delay(1h)},
      {"stalls mid-body", Reply::close_mid_body(R"({"jsonrpc":"2.0","res)", 200).with_hold(1h)},
      {"stalls after the head",
       Reply::raw("HTTP/1.1 200 OK\r\ncontent-length: 9\r\n\r\n").with_hold(1h)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestPeer peer;
    peer.push(c.reply);
    // Left for the second call: the first reply is used up by the call that times out.
    peer.push(Reply::result(kValue));
    OpenRpcTransport transport =
        run(OpenRpcTransport::unix_socket(peer.socket_path(), kShortLimit));
    const OpenRpcError error = call_error(transport);
    EXPECT_EQ(error.kind(), OpenRpcError::Kind::Timeout);
    EXPECT_EQ(error.display(), "Timeout: no answer from " + peer.socket_path() + " within 0.3s");
    // The transport is as before: the next call is answered.
    EXPECT_EQ(call(transport), "v");
  }
}

// The answer comes after 100 ms of the 2 s allowed, which leaves a slow machine plenty of room.
TEST(CallLimit, AnAnswerInsideTheLimitIsTaken) {
  TestPeer peer;
  peer.push(Reply::result(kValue).with_delay(100ms));
  OpenRpcTransport transport =
      run(OpenRpcTransport::unix_socket(peer.socket_path(), CallLimit{2s, "2s"}));
  EXPECT_EQ(call(transport), "v");
}

TEST(CallLimit, TheConnectionCheckIsBoundedAndFailsAsBefore) {
  TestPeer peer;
  const std::string path = peer.socket_path();
  // Connecting once while the peer runs shows that the path works, so the failure after stop()
  // comes from the peer being gone. It has to be reported as Connection, not as Timeout.
  run(OpenRpcTransport::unix_socket(path, kShortLimit));
  peer.stop();
  try {
    run(OpenRpcTransport::unix_socket(path, kShortLimit));
    ADD_FAILURE() << "connected";
  } catch (const OpenRpcError& e) {
    EXPECT_EQ(e.kind(), OpenRpcError::Kind::Connection);
  }
}

// Without a limit a call waits as long as the peer takes: still pending well after a short
// limit would have ended it, then answered.
TEST(CallLimit, WithoutALimitACallWaitsForTheAnswer) {
  TestPeer peer;
  peer.push(Reply::result(kValue).with_delay(600ms));
  OpenRpcTransport transport = run(OpenRpcTransport::unix_socket(peer.socket_path()));
  asio::io_context io;
  bool finished = false;
  std::exception_ptr failure;
  std::optional<std::string> value;
  // The call runs beside a timer on one event loop: at 300 ms the timer looks whether the call has
  // ended, and the answer is due only at 600 ms.
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        NoParams params;
        ValueResult result = co_await transport.call<ValueResult>("m", std::move(params));
        value = result.value;
      },
      [&](std::exception_ptr e) {
        // Keeps an exception for the check below; `finished` is set on failure too, so a call that
        // gave up early does not count as pending.
        failure = e;
        finished = true;
      });
  // Empty until the timer fires, so the comparison with true also fails if the check never ran.
  std::optional<bool> pending_later;
  asio::steady_timer check(io, 300ms);
  check.async_wait([&](boost::system::error_code) { pending_later = !finished; });
  // Returns once both the call and the timer are done; only then are the variables they captured
  // by reference read.
  io.run();
  EXPECT_EQ(pending_later, true);
  EXPECT_FALSE(failure);
  EXPECT_EQ(value, "v");
}

}  // namespace
