#include "../src/common/rpc_dispatcher.hpp"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <string>

namespace standins {
namespace {

// The echo handler both reads and writes this type, so text that comes back unchanged has passed
// through fields() in both directions.
struct EchoParams {
  std::string text;
  static constexpr std::string_view record_name = "EchoParams";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("text", &EchoParams::text)};
  }
};

// The loop has to run before get(): no other thread drives it, so get() would block forever. An
// exception that escapes the coroutine is rethrown by get() and fails the test.
std::string handle(const RpcDispatcher& dispatcher, std::string body) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, dispatcher.handle(body), boost::asio::use_future);
  io.run();
  return future.get();
}

RpcDispatcher echo_dispatcher() {
  RpcDispatcher dispatcher;
  dispatcher.add_sync("echo", [](const boost::json::value& params) {
    return openrpc::json::to_json(read_params<EchoParams>(params));
  });
  dispatcher.add_sync("refuse", [](const boost::json::value&) -> std::string {
    throw RpcFault::not_found("nothing here");
  });
  // Unlike "refuse", this throws something other than an RpcFault. The table expects -32603 with
  // "Internal error: " before the text here, and the fault's own code and bare message there.
  dispatcher.add_sync(
      "crash", [](const boost::json::value&) -> std::string { throw std::logic_error("boom"); });
  return dispatcher;
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits and
// underscores.
struct Case {
  const char* name;
  const char* request;
  const char* response;
};

class RpcDispatcherCases : public testing::TestWithParam<Case> {};

TEST_P(RpcDispatcherCases, AnswersEveryBodyWithOneResponse) {
  const RpcDispatcher dispatcher = echo_dispatcher();
  EXPECT_EQ(handle(dispatcher, GetParam().request), GetParam().response);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, RpcDispatcherCases,
    testing::Values(
        Case{"result", R"({"jsonrpc":"2.0","method":"echo","params":{"text":"hi"},"id":7})",
             R"({"jsonrpc":"2.0","result":{"text":"hi"},"id":7})"},
        Case{"string_id", R"({"jsonrpc":"2.0","method":"echo","params":{"text":""},"id":"x"})",
             R"({"jsonrpc":"2.0","result":{"text":""},"id":"x"})"},
        Case{
            "malformed_json", R"({"jsonrpc":)",
            R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error: EOF while parsing a value at line 1 column 11"},"id":null})"},
        Case{
            "not_an_object", "[1,2]",
            R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request: not an object"},"id":null})"},
        Case{
            "wrong_version", R"({"jsonrpc":"1.0","method":"echo","id":1})",
            R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""},"id":1})"},
        Case{
            "method_not_string", R"({"jsonrpc":"2.0","method":5,"id":1})",
            R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request: method must be a string"},"id":1})"},
        Case{"unknown_method", R"({"jsonrpc":"2.0","method":"nope","params":{},"id":2})",
             R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":2})"},
        Case{
            "params_array", R"({"jsonrpc":"2.0","method":"echo","params":["hi"],"id":3})",
            R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params: params must be an object"},"id":3})"},
        Case{
            "params_wrong_type", R"({"jsonrpc":"2.0","method":"echo","params":{"text":1},"id":4})",
            R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params: invalid type: integer `1`, expected a string"},"id":4})"},
        Case{
            "params_missing_field", R"({"jsonrpc":"2.0","method":"echo","id":5})",
            R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid params: missing field `text`"},"id":5})"},
        Case{"refusal", R"({"jsonrpc":"2.0","method":"refuse","id":6})",
             R"({"jsonrpc":"2.0","error":{"code":-32004,"message":"nothing here"},"id":6})"},
        Case{
            "internal_fault", R"({"jsonrpc":"2.0","method":"crash","id":8})",
            R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"Internal error: boom"},"id":8})"}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace standins
