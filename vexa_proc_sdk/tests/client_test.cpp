/*
 * Drives the RPC client against a test peer that plays scripted replies, and checks both
 * directions: the exact JSON-RPC bodies sent, and how replies turn into output structs or errors.
 * A test scripts the peer per method, connects to its socket path, runs each call's coroutine to
 * completion through `run`, then reads back the requests the peer recorded. Scripts go in before
 * the calls that use them.
 */
#include <test_support/run_coroutine.hpp>
#include <test_support/test_peer.hpp>
#include <vexa_proc_sdk/builders/action_builder.hpp>
#include <vexa_proc_sdk/builders/service_builder.hpp>
#include <vexa_proc_sdk/openrpc_client/client.hpp>

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace vexa_proc_sdk {
namespace {

using test_support::Reply;
using test_support::run;

// gtest builds a new fixture for each test, so recorded requests start at index 0 and no script
// carries over from another test.
class ClientTest : public ::testing::Test {
 protected:
  VexaProcRPCAPIClient connect() {
    return run(VexaProcRPCAPIClient::connect_socket(peer.socket_path()));
  }

  // `at` throws when fewer requests arrived than a test expects, so a missing call fails the test
  // instead of reading past the end.
  std::string body(std::size_t i) const { return peer.requests().at(i).body; }

  // The error of a call that is expected to fail.
  template <class T>
  openrpc::OpenRpcError failure(boost::asio::awaitable<T> call) {
    try {
      // An awaitable is move-only and starts only when awaited, so the request goes out here and
      // not where the caller made the call. Exceptions other than OpenRpcError pass through and
      // fail the test.
      run(std::move(call));
    } catch (const openrpc::OpenRpcError& e) {
      return e;
    }
    // ADD_FAILURE records the failure without returning, which a function with a result needs; the
    // placeholder error below lets the caller run on.
    ADD_FAILURE() << "the call succeeded";
    return openrpc::OpenRpcError::transport("none");
  }

  test_support::TestPeer peer;
};

TEST_F(ClientTest, EachCallSendsItsMethodWithItsParamsAndConsecutiveIds) {
  // Replies are matched by method, not by arrival: service.set is scripted first here but called
  // second.
  peer.on_method("service.set", {Reply::result(R"({"ok":true})")});
  peer.on_method("action.set", {Reply::result(R"({"ok":true})")});
  peer.on_method("service.restart", {Reply::result(R"({"job_id":7,"ok":true})")});
  peer.on_method("service.stop", {Reply::result(R"({"cancelled":2,"ok":true})")});
  peer.on_method("service.status", {Reply::result(R"({"state":"running"})")});
  VexaProcRPCAPIClient client = connect();

  // An empty optional leaves its member out of `params` altogether instead of sending null, so
  // body(0) has no `context`.
  run(client.action_set({ActionBuilder::create("a", "/bin/a"), std::nullopt}));
  run(client.service_set({ServiceBuilder("svc").context_name("core").build().config}));
  run(client.service_restart({"svc", std::nullopt}));
  run(client.service_stop({"svc", std::nullopt, std::nullopt}));
  run(client.service_status({"svc", std::nullopt}));

  // Stops the test here on a wrong count, before the indexed reads below.
  ASSERT_EQ(peer.requests().size(), 5u);
  // One counter per client numbers the calls across methods, 1 to 5 in call order. Comparing whole
  // strings also pins the order of the members.
  EXPECT_EQ(
      body(0),
      R"({"jsonrpc":"2.0","method":"action.set","params":{"spec":{"name":"a","script":"/bin/a"}},"id":1})");
  EXPECT_EQ(
      body(1),
      R"({"jsonrpc":"2.0","method":"service.set","params":{"config":{"context_name":"core","service":{"name":"svc"}}},"id":2})");
  EXPECT_EQ(body(2),
            R"({"jsonrpc":"2.0","method":"service.restart","params":{"name":"svc"},"id":3})");
  EXPECT_EQ(body(3), R"({"jsonrpc":"2.0","method":"service.stop","params":{"name":"svc"},"id":4})");
  EXPECT_EQ(body(4),
            R"({"jsonrpc":"2.0","method":"service.status","params":{"name":"svc"},"id":5})");
}

TEST_F(ClientTest, OptionalParamsAreSentInDeclarationOrderWhenPresent) {
  peer.on_method("action.set", {Reply::result(R"({"ok":true})")});
  peer.on_method("service.stop", {Reply::result(R"({"cancelled":0,"ok":true})")});
  peer.on_method("service.status", {Reply::result("{}")});
  peer.on_method("service.restart", {Reply::result(R"({"job_id":1,"ok":true})")});
  VexaProcRPCAPIClient client = connect();

  run(client.action_set({ActionBuilder::create("a", "s"), "ctx"}));
  // `false` is a present value, so `remove_jobs` must appear in the body; only an empty optional
  // drops it.
  run(client.service_stop({"svc", "ctx", false}));
  run(client.service_status({"svc", "ctx"}));
  run(client.service_restart({"svc", "ctx"}));

  // Returns a copy of the parsed params. Boost.JSON compares objects without regard to member
  // order, so the two checks that use this cover content only, while the string comparisons cover
  // order.
  auto params = [&](std::size_t i) { return peer.requests().at(i).json.at("params"); };
  EXPECT_EQ(
      body(0),
      R"({"jsonrpc":"2.0","method":"action.set","params":{"spec":{"name":"a","script":"s"},"context":"ctx"},"id":1})");
  EXPECT_EQ(
      body(1),
      R"({"jsonrpc":"2.0","method":"service.stop","params":{"name":"svc","context":"ctx","remove_jobs":false},"id":2})");
  EXPECT_EQ(params(2), boost::json::parse(R"({"name":"svc","context":"ctx"})"));
  EXPECT_EQ(params(3), boost::json::parse(R"({"name":"svc","context":"ctx"})"));
}

TEST_F(ClientTest, ResultsAreDecodedAndOkFalseIsStillASuccess) {
  // The unknown member `extra`, nested values included, is skipped and does not stop decoding.
  peer.on_method("service.set", {Reply::result(R"({"ok":false,"extra":[1,{"x":null}]})")});
  peer.on_method("action.set", {Reply::result(R"({"ok":false})")});
  // Job ids are signed, and the members may come in another order than in the other replies.
  peer.on_method("service.restart", {Reply::result(R"({"ok":false,"job_id":-3})")});
  // This is 2^63 - 1, the largest signed 64-bit value. Passing it through a double would round it
  // to 2^63, so it shows that integers are read exactly.
  peer.on_method("service.stop", {Reply::result(R"({"cancelled":9223372036854775807,"ok":true})")});
  peer.on_method("service.status",
                 {Reply::result(R"({"current_run_id":5,"name":"svc","pid":4242,"restarts":1,)"
                                R"("state":"running","since":"now"})")});
  VexaProcRPCAPIClient client = connect();

  EXPECT_FALSE(run(client.service_set({ServiceBuilder("s").build().config})).ok);
  EXPECT_FALSE(run(client.action_set({ActionBuilder::create("a", "s"), std::nullopt})).ok);
  ServiceRestartOutput restart = run(client.service_restart({"svc", std::nullopt}));
  EXPECT_EQ(restart.job_id, -3);
  EXPECT_FALSE(restart.ok);
  ServiceStopOutput stop = run(client.service_stop({"svc", std::nullopt, std::nullopt}));
  EXPECT_EQ(stop.cancelled, 9223372036854775807);
  EXPECT_TRUE(stop.ok);
  ServiceStatusOutput status = run(client.service_status({"svc", std::nullopt}));
  // The status fields are optionals; comparing an empty one with a plain value is false, so a
  // field that was not decoded fails here.
  EXPECT_EQ(status.current_run_id, 5);
  EXPECT_EQ(status.name, "svc");
  EXPECT_EQ(status.pid, 4242);
  EXPECT_EQ(status.restarts, 1);
  EXPECT_EQ(status.state, "running");
}

TEST_F(ClientTest, StatusFieldsMissingOrNullAreAbsent) {
  // Two replies queued for one method are served in turn: the first loop pass gets the empty
  // object, the second the explicit nulls.
  peer.on_method(
      "service.status",
      {Reply::result("{}"), Reply::result(R"({"current_run_id":null,"name":null,"pid":null,)"
                                          R"("restarts":null,"state":null})")});
  VexaProcRPCAPIClient client = connect();
  for (int i = 0; i < 2; ++i) {
    ServiceStatusOutput status = run(client.service_status({"svc", std::nullopt}));
    EXPECT_FALSE(status.current_run_id);
    EXPECT_FALSE(status.name);
    EXPECT_FALSE(status.pid);
    EXPECT_FALSE(status.restarts);
    EXPECT_FALSE(status.state);
  }
}

TEST_F(ClientTest, RequiredOrMistypedResultFieldsFailToDecode) {
  struct Case {
    std::string method;
    std::string result;
    std::string detail;  // what the reader's description must mention
  };
  // An integer must be written as one: 1.0 and 1e3 are refused though their values are whole, and
  // 9223372036854775808 is one past the signed 64-bit maximum. Null in a required field is a type
  // error, not a missing field. The status fields are all optional, so that method fails only on a
  // wrong type or a result that is no object.
  const Case cases[] = {
      {"service.restart", R"({"ok":true})", "missing field `job_id`"},
      {"service.restart", R"({"job_id":1})", "missing field `ok`"},
      {"service.restart", R"({"job_id":1.0,"ok":true})", "expected i64"},
      {"service.restart", R"({"job_id":9223372036854775808,"ok":true})", "i64"},
      {"service.stop", R"({"cancelled":null,"ok":true})", "expected i64"},
      {"service.set", R"({"ok":null})", "expected a boolean"},
      {"action.set", R"({"ok":"yes"})", "expected a boolean"},
      {"action.set", R"({})", "missing field `ok`"},
      {"service.status", R"({"pid":1e3})", "expected i64"},
      {"service.status", R"({"state":5})", "expected a string"},
      {"service.status", R"([])", "expected struct ServiceStatusOutput"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.result);
    // A peer per case keeps the reply scripted for one case from answering another.
    test_support::TestPeer one;
    one.on_method(c.method, {Reply::result(c.result)});
    VexaProcRPCAPIClient client = run(VexaProcRPCAPIClient::connect_socket(one.socket_path()));
    // Wraps calls with different result types into one awaitable<void> for `failure`. A coroutine
    // lambda reads its captures through the lambda object, so `call` has to stay alive until the
    // awaitable has finished.
    auto call = [&]() -> boost::asio::awaitable<void> {
      if (c.method == "service.restart") {
        ServiceRestartInput params{"s", std::nullopt};
        co_await client.service_restart(std::move(params));
      } else if (c.method == "service.stop") {
        ServiceStopInput params{"s", std::nullopt, std::nullopt};
        co_await client.service_stop(std::move(params));
      } else if (c.method == "service.set") {
        ServiceSetInput params{ServiceBuilder("s").build().config};
        co_await client.service_set(std::move(params));
      } else if (c.method == "action.set") {
        ActionSetInput params{ActionBuilder::create("a", "b"), std::nullopt};
        co_await client.action_set(std::move(params));
      } else {
        ServiceStatusInput params{"s", std::nullopt};
        co_await client.service_status(std::move(params));
      }
    };
    openrpc::OpenRpcError e = failure(call());
    EXPECT_EQ(e.kind(), openrpc::OpenRpcError::Kind::Deserialization);
    // rfind with position 0 can match only at the start, so this is a prefix test; the detail may
    // stand anywhere in the message.
    EXPECT_EQ(e.message().rfind("Failed to deserialize result: ", 0), 0u) << e.what();
    EXPECT_NE(e.message().find(c.detail), std::string::npos) << e.what();
  }
}

TEST_F(ClientTest, ErrorsOfTheManagerComeBackUnchanged) {
  peer.on_method("service.status", {Reply::error(-32000, "no such service", R"({"name":"svc"})")});
  VexaProcRPCAPIClient client = connect();
  // The code, message and data of the reply all reach the error text, with the data as compact
  // JSON.
  openrpc::OpenRpcError e = failure(client.service_status({"svc", std::nullopt}));
  EXPECT_EQ(e.kind(), openrpc::OpenRpcError::Kind::RpcError);
  EXPECT_STREQ(e.what(), R"(RPC error -32000: no such service (data: {"name":"svc"}))");
}

TEST_F(ClientTest, ConnectingToANonexistentSocketFailsWithAConnectionError) {
  // The peer's directory exists but holds no such socket, so connecting itself fails, before any
  // call is made.
  const std::string path = peer.directory() + "/absent.sock";
  openrpc::OpenRpcError e = failure(VexaProcRPCAPIClient::connect_socket(path));
  EXPECT_EQ(e.kind(), openrpc::OpenRpcError::Kind::Connection);
  EXPECT_EQ(std::string(e.what()), "Connection error: Failed to connect to " + path +
                                       ": No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vexa_proc_sdk
