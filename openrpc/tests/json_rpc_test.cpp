/*
 * Checks the JSON-RPC layer from both ends: the exact bytes of a serialized request, and what a
 * response body decodes to or which error text it ends with. Two small records, `Result` and
 * `Empty`, stand in for real parameters and results. Most response cases go through `outcome`,
 * which turns a decode into one string to compare. The expected texts also fix the order of the
 * steps: UTF-8 first, then the envelope, then the choice between error and result, and last the
 * result record.
 */
#include <openrpc/transport/json_rpc.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace json = openrpc::json;
using openrpc::OpenRpcError;

namespace {

// Both members are optional, so `{}` decodes without error and leaves them empty. The order in
// `fields()` is the order in which the keys are written, and `record_name` appears in messages
// such as `expected struct Result`.
struct Result {
  std::optional<std::int64_t> count;
  std::optional<std::string> status;
  static constexpr std::string_view record_name = "Result";
  static constexpr auto fields() {
    return std::tuple{json::field("count", &Result::count), json::field("status", &Result::status)};
  }
};

// Has no fields, so as parameters it is written as `{}` rather than being left out.
struct Empty {
  static constexpr std::string_view record_name = "Empty";
  static constexpr auto fields() { return std::tuple{}; }
};

// The display text of the error that decoding `body` ends with, or "ok".
std::string outcome(std::string_view body) {
  try {
    // The decoded record is dropped, so "ok" says only that nothing was thrown, not that the
    // values are right. An exception of another type is not turned into text and fails the test.
    openrpc::parse_rpc_response<Result>(body);
  } catch (const OpenRpcError& e) {
    return e.display();
  }
  return "ok";
}

TEST(JsonRpc, RequestsAreCompactWithKeysInOrder) {
  openrpc::JsonRpcRequest<Empty> empty{"2.0", "health", {}, 1};
  EXPECT_EQ(openrpc::serialize_request(empty),
            R"({"jsonrpc":"2.0","method":"health","params":{},"id":1})");
  // The id is the largest 64-bit unsigned value, which would come out negative or rounded if it
  // passed through an int64 or a double. In the string, the slash and the é are written as they
  // are, and only the newline is escaped.
  openrpc::JsonRpcRequest<Result> full{"2.0", "index.count", {3, "a/é\n"}, 18446744073709551615ULL};
  EXPECT_EQ(openrpc::serialize_request(full),
            "{\"jsonrpc\":\"2.0\",\"method\":\"index.count\",\"params\":{\"count\":3,\"status\":"
            "\"a/\xC3\xA9\\n\"},"
            "\"id\":18446744073709551615}");
}

TEST(JsonRpc, ResponsesDecodeIntoTheResultRecord) {
  // Version "1.0" and id 999 are both accepted: the decoder checks the types of these members, not
  // their values. The unknown member `other` is skipped, and whitespace after the body is allowed.
  auto r = openrpc::parse_rpc_response<Result>(
      R"({"jsonrpc":"1.0","id":999,"result":{"count":4,"other":[1]}}  )"
      "\n");
  EXPECT_EQ(r.count, 4);
  // A field missing from the text leaves its optional empty instead of raising an error.
  EXPECT_FALSE(r.status);
}

TEST(JsonRpc, ErrorTexts) {
  struct Case {
    std::string body;
    const char* outcome;
  };
  // An error wins over a result when both are there, and null counts as absent for either, as it
  // does for `data`. Faults of the envelope carry a place: a missing field is reported at the
  // closing brace of its object, a duplicate at the end of the second key. Faults in decoding the
  // result record carry none. UTF-8 faults give a byte index from 0, so the index 36 of the
  // cut-off character equals the length of the 36-byte JSON before it.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","result":{},"id":1})", "ok"},
      {R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":1})",
       "RPC error -32601: Method not found"},
      {R"({"jsonrpc":"2.0","error":{"code":7,"message":"m","data":{"b":[1,2.5]}},"id":1})",
       "RPC error 7: m (data: {\"b\":[1,2.5]})"},
      {R"({"jsonrpc":"2.0","error":{"code":7,"message":"m","data":"s"},"id":1})",
       "RPC error 7: m (data: \"s\")"},
      {R"({"jsonrpc":"2.0","error":{"code":7,"message":"m","data":null},"id":1})",
       "RPC error 7: m"},
      {R"({"jsonrpc":"2.0","result":{"count":1},"error":{"code":1,"message":"both"},"id":1})",
       "RPC error 1: both"},
      {R"({"jsonrpc":"2.0","result":null,"id":1})",
       "Invalid response: Response contains neither result nor error"},
      {R"({"jsonrpc":"2.0","result":null,"error":null,"id":1})",
       "Invalid response: Response contains neither result nor error"},
      {R"({"jsonrpc":"2.0","error":{"code":1},"id":1})",
       "Deserialization error: Failed to parse response: missing field `message` at line 1 column "
       "35"},
      {R"({"jsonrpc":"2.0","result":{}})",
       "Deserialization error: Failed to parse response: missing field `id` at line 1 column 29"},
      {R"({"jsonrpc":"2.0","result":{},"id":null})",
       "Deserialization error: Failed to parse response: invalid type: null, expected u64 at line "
       "1 column 38"},
      {R"({"jsonrpc":"2.0","result":{},"id":-1})",
       "Deserialization error: Failed to parse response: invalid value: integer `-1`, expected u64 "
       "at line 1 column 36"},
      {R"({"jsonrpc":2,"result":{},"id":1})",
       "Deserialization error: Failed to parse response: invalid type: integer `2`, expected a "
       "string at line 1 column 12"},
      {R"({"jsonrpc":"2.0","result":{},"id":1} {})",
       "Deserialization error: Failed to parse response: trailing characters at line 1 column 38"},
      {R"({"jsonrpc":"2.0","id":1,"id":2,"result":{}})",
       "Deserialization error: Failed to parse response: duplicate field `id` at line 1 column 28"},
      {"not json",
       "Deserialization error: Failed to parse response: expected ident at line 1 column 2"},
      {"x", "Deserialization error: Failed to parse response: expected value at line 1 column 1"},
      {"",
       "Deserialization error: Failed to parse response: EOF while parsing a value at line 1 "
       "column 0"},
      {R"({"jsonrpc":"2.0","result":{"count":1.0},"id":1})",
       "Deserialization error: Failed to deserialize result: invalid type: floating point `1.0`, "
       "expected i64"},
      {R"({"jsonrpc":"2.0","result":{"count":9223372036854775808},"id":1})",
       "Deserialization error: Failed to deserialize result: invalid value: integer "
       "`9223372036854775808`, expected i64"},
      {R"({"jsonrpc":"2.0","result":{"count":9223372036854775807},"id":1})", "ok"},
      {R"({"jsonrpc":"2.0","result":[1],"id":1})",
       "Deserialization error: Failed to deserialize result: invalid type: sequence, expected "
       "struct Result"},
      {R"({"jsonrpc":"2.0","result":{"status":"a","status":"b"},"id":1})",
       "Deserialization error: Failed to deserialize result: duplicate field `status`"},
      {"{\"jsonrpc\":\"2.0\",\"result\":{\"status\":\"\xFF\"},\"id\":1}",
       "Deserialization error: Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes from "
       "index 37"},
      {"{\"jsonrpc\":\"2.0\",\"result\":{},\"id\":1}\xE2\x82",
       "Deserialization error: Response is not valid UTF-8: incomplete utf-8 byte sequence from "
       "index 36"},
      // The UTF-8 check comes first, even where the JSON breaks before the bad byte.
      {"{\"jsonrpc\":\"2.0\",\"result\":{\"count\":1,,\"status\":\"\xC0\"},\"id\":1}",
       "Deserialization error: Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes from "
       "index 48"},
      {"{\"jsonrpc\":\"2.0\",\"error\":{\"code\":1,\"message\":\"m\"},\"id\":1} \xFF",
       "Deserialization error: Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes from "
       "index 58"},
  };
  // Prints the body on a mismatch, as the expected texts alone would not tell similar cases apart.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.body), c.outcome) << c.body;
}

// The envelope and its error object skip unknown keys whatever their value, so only the syntax
// of such a value counts; inside "result", any JSON value, a number must fit a double and an
// escape must be a whole character.
TEST(JsonRpc, UnknownMembersOfTheEnvelopeAreCheckedForSyntaxOnly) {
  // Numbers too large for a double and halves of surrogate pairs, each alone and nested in lists
  // or objects, one of them as a key. Each is well formed by the grammar but could not be turned
  // into a value.
  const std::string unknown[] = {"1e999",
                                 "-1e999",
                                 R"("\ud800")",
                                 R"("\udc00x\ud83d")",
                                 R"({"\udfff":[1e400,{"a":-2E+999}]})",
                                 R"([1,"\uDBFF",[1e999]])"};
  for (const std::string& value : unknown) {
    // Names the value in any failure below, since both assertions run for each one.
    SCOPED_TRACE(value);
    // Known members follow the unknown one, so the reader must skip exactly that value and carry
    // on at the comma after it.
    EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","zz":)" + value + R"(,"result":{"count":1},"id":1})"),
              "ok");
    // The same inside the error object, between `code` and `message`. A skip that ended in the
    // wrong place would lose the message.
    EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","error":{"code":3,"zz":)" + value +
                      R"(,"message":"m"},"id":1})"),
              "RPC error 3: m");
  }
  // A fault of syntax is one still, with the text and place that reading it gives.
  EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","zz":[1e999,],"result":{},"id":1})"),
            "Deserialization error: Failed to parse response: trailing comma at line 1 column 30");
  // The column is that of the G, the first byte that is not a hex digit.
  EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","zz":"\u12G4","result":{},"id":1})"),
            "Deserialization error: Failed to parse response: invalid escape at line 1 column 28");
  // The comma after `1e` stands where an exponent digit must be, so the fault is at the comma,
  // column 25.
  EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","zz":1e,"result":{},"id":1})"),
            "Deserialization error: Failed to parse response: invalid number at line 1 column 25");
  // `zz` is unknown to `Result` too, yet here it fails: the whole result is read as a value before
  // the record picks its fields. That is also why the text speaks of parsing the response and
  // gives a place.
  EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","result":{"zz":1e999},"id":1})"),
            "Deserialization error: Failed to parse response: number out of range at line 1 "
            "column 37");
  // The closing quote, column 40, stands where the second half of the pair would have to begin.
  EXPECT_EQ(outcome(R"({"jsonrpc":"2.0","result":{"zz":"\ud800"},"id":1})"),
            "Deserialization error: Failed to parse response: unexpected end of hex escape at line "
            "1 column 40");
}

// -0 is a number without fraction or exponent, so every integer slot reads it as 0.
TEST(JsonRpc, MinusZeroReadsAsTheIntegerZero) {
  struct Case {
    const char* where;
    std::string body;
    const char* outcome;
  };
  // The fraction and exponent cases mark the limit of the rule: `-0.0` and `-0e0` are equal to
  // zero but are floating point, so integer slots refuse them. The message shows the value read,
  // not its spelling, hence `-0.0` for `-0e0`.
  const Case cases[] = {
      {"record field", R"({"jsonrpc":"2.0","result":{"count":-0},"id":1})", "ok count 0"},
      {"error code", R"({"jsonrpc":"2.0","error":{"code":-0,"message":"m"},"id":1})",
       "RPC error 0: m"},
      {"id", R"({"jsonrpc":"2.0","result":{"count":1},"id":-0})", "ok count 1"},
      {"fraction", R"({"jsonrpc":"2.0","result":{"count":-0.0},"id":1})",
       "Deserialization error: Failed to deserialize result: invalid type: floating point `-0.0`, "
       "expected i64"},
      {"exponent id", R"({"jsonrpc":"2.0","result":{},"id":-0e0})",
       "Deserialization error: Failed to parse response: invalid type: floating point `-0.0`, "
       "expected u64 at line 1 column 38"},
  };
  for (const auto& c : cases) {
    std::string got;
    try {
      auto r = openrpc::parse_rpc_response<Result>(c.body);
      // An absent count would show as -1, so a lost field cannot be mistaken for the 0 that is
      // expected.
      got = "ok count " + std::to_string(r.count.value_or(-1));
    } catch (const OpenRpcError& e) {
      got = e.display();
    }
    EXPECT_EQ(got, c.outcome) << c.where;
  }
  // A free-form value keeps -0 as the double -0.0.
  json::value tree = json::parse("-0");
  ASSERT_TRUE(tree.is_double());
  EXPECT_TRUE(std::signbit(tree.get_double()));
}

// Each factory sets its own prefix, and these are part of the expected texts above, so changing
// one breaks other tests too. `Timeout` and `Invalid response` go without the word "error".
TEST(JsonRpc, DisplayTextsOfEveryKind) {
  EXPECT_EQ(OpenRpcError::connection("m").display(), "Connection error: m");
  EXPECT_EQ(OpenRpcError::serialization("m").display(), "Serialization error: m");
  EXPECT_EQ(OpenRpcError::deserialization("m").display(), "Deserialization error: m");
  EXPECT_EQ(OpenRpcError::transport("m").display(), "Transport error: m");
  EXPECT_EQ(OpenRpcError::timeout("m").display(), "Timeout: m");
  EXPECT_EQ(OpenRpcError::invalid_response("m").display(), "Invalid response: m");
  // Without data, the text ends after the message, with no empty parentheses.
  EXPECT_EQ(OpenRpcError::rpc(-1, "m", std::nullopt).display(), "RPC error -1: m");
  // `what()` must give the same text as `display()`, data included, for callers that catch it as a
  // plain exception. It is compared as a C string, because comparing the pointers would say
  // nothing about the text.
  EXPECT_STREQ(OpenRpcError::rpc(-1, "m", json::value(3)).what(), "RPC error -1: m (data: 3)");
}

}  // namespace
