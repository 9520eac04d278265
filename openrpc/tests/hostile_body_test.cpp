// Hostile response bodies: deep nesting, huge strings and numbers, broken escapes. Each one ends
// in a result or a clean error with its position, in time linear in its size.

#include <openrpc/json/record.hpp>
#include <openrpc/transport/json_rpc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

namespace json = openrpc::json;
using openrpc::OpenRpcError;

struct Inner {
  std::optional<std::vector<boost::json::value>> items;
  static constexpr std::string_view record_name = "Inner";
  static constexpr auto fields() { return std::tuple{json::field("items", &Inner::items)}; }
};

struct Outer {
  std::optional<std::string> text;
  std::optional<std::int64_t> count;
  std::optional<double> score;
  std::optional<boost::json::value> any;
  std::optional<std::vector<Inner>> inners;
  static constexpr std::string_view record_name = "Outer";
  static constexpr auto fields() {
    return std::tuple{json::field("text", &Outer::text), json::field("count", &Outer::count),
                      json::field("score", &Outer::score), json::field("any", &Outer::any),
                      json::field("inners", &Outer::inners)};
  }
};

std::string envelope(const std::string& result) {
  return R"({"jsonrpc":"2.0","result":)" + result + R"(,"id":1})";
}

// The display text of the error that decoding `body` ends with, or "ok".
std::string outcome(const std::string& body) {
  try {
    openrpc::check_response_utf8(body);
    openrpc::parse_rpc_response<Outer>(body);
  } catch (const OpenRpcError& e) {
    return e.display();
  }
  return "ok";
}

std::string record_fault(const std::string& text) {
  try {
    json::from_json<Outer>(text);
  } catch (const json::JsonError& e) {
    return e.what();
  }
  return "ok";
}

std::string at_column(std::size_t column) {
  return " at line 1 column " + std::to_string(column);
}

// The nesting limit holds wherever the nesting is: in a skipped key, in a free-form value, below
// nested records, and in the envelope around the result. Unclosed nesting a million levels deep
// fails at the same place as closed nesting.
TEST(HostileBody, NestingPastTheLimitFailsAtTheFirstLevelTooDeep) {
  const std::size_t limit = json::Reader::kMaxDepth;
  struct Case {
    std::string prefix;  // opens `open_levels` arrays and objects before the run of '['
    std::size_t open_levels;
  };
  const Case cases[] = {
      {R"({"unknown":)", 1},
      {R"({"any":)", 1},
      {R"({"any":{"a":[)", 3},
      {R"({"inners":[{"items":[)", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    const std::size_t fitting = limit - c.open_levels;
    const std::string fault = "recursion limit exceeded" + at_column(c.prefix.size() + fitting + 1);
    EXPECT_EQ(record_fault(c.prefix + std::string(fitting + 1, '[')), fault);
    EXPECT_EQ(record_fault(c.prefix + std::string(1'000'000, '[')), fault);
    // One level less is read as far as the nesting goes.
    EXPECT_EQ(record_fault(c.prefix + std::string(fitting, '[') + std::string(fitting, ']')),
              "EOF while parsing " + std::string(c.prefix.back() == '[' ? "a list" : "an object") +
                  at_column(c.prefix.size() + 2 * fitting));
  }

  // In a whole response the envelope is one more level.
  const std::string head = R"({"jsonrpc":"2.0","result":{"any":)";
  const std::size_t fitting = limit - 2;
  EXPECT_EQ(outcome(head + std::string(fitting, '[') + std::string(fitting, ']') + R"(},"id":1})"),
            "ok");
  EXPECT_EQ(outcome(head + std::string(1'000'000, '[')),
            "Deserialization error: Failed to parse response: recursion limit exceeded" +
                at_column(head.size() + fitting + 1));
}

TEST(HostileBody, HugeStringsAndEscapesDecodeInLinearTime) {
  const std::string piece = R"(\n\u00e9\ud83d\ude00\"x)";
  const std::string decoded_piece = "\n\xc3\xa9\xf0\x9f\x98\x80\"x";
  const std::size_t count = 500'000;  // 12 MB of escapes
  std::string escaped;
  std::string decoded;
  for (std::size_t i = 0; i < count; ++i) {
    escaped += piece;
    decoded += decoded_piece;
  }
  const std::string plain(20 * 1024 * 1024, 'p');

  auto start = std::chrono::steady_clock::now();
  Outer a = openrpc::parse_rpc_response<Outer>(envelope(R"({"text":")" + escaped + R"("})"));
  Outer b = openrpc::parse_rpc_response<Outer>(envelope(R"({"text":")" + plain + R"("})"));
  auto elapsed = std::chrono::steady_clock::now() - start;

  EXPECT_TRUE(a.text == decoded);
  EXPECT_TRUE(b.text == plain);
  // Linear decoding takes seconds even under the sanitizers on a loaded machine; a quadratic
  // one would take hours on 32 MB, so only that fault reaches this bound.
  EXPECT_LT(elapsed, std::chrono::minutes(5));
}

TEST(HostileBody, NumbersWithThousandsOfDigits) {
  const std::string ones(100'000, '1');
  const std::string zeros(100'000, '0');
  struct Case {
    std::string result;
    std::string message;  // empty: decodes
  };
  const std::string parse = "Deserialization error: Failed to parse response: ";
  const std::string result = "Deserialization error: Failed to deserialize result: ";
  const std::string prefix = R"({"jsonrpc":"2.0","result":)";
  const Case cases[] = {
      // Too large for a double, wherever it stands.
      {R"({"count":)" + ones + "}",
       parse + "number out of range" + at_column(prefix.size() + 9 + ones.size())},
      {R"({"unknown":)" + ones + "}",
       parse + "number out of range" + at_column(prefix.size() + 11 + ones.size())},
      {R"({"score":1e)" + ones + "}",
       parse + "number out of range" + at_column(prefix.size() + 11 + ones.size())},
      // Long but in range.
      {R"({"score":0.)" + zeros + "1}", ""},
      {R"({"score":1)" + zeros + "e-" + std::to_string(zeros.size()) + "}", ""},
      {R"({"score":1e-)" + ones + "}", ""},
      // Read whole before its type is judged.
      {R"({"count":1.)" + zeros + "}", result + "invalid type: floating point `1.0`, expected i64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result.substr(0, 12));
    // Positions of result faults are not pinned here.
    EXPECT_EQ(outcome(envelope(c.result)).substr(0, std::max<std::size_t>(c.message.size(), 2)),
              c.message.empty() ? "ok" : c.message);
  }
}

// Broken strings fail in skipped keys as in read ones; invalid UTF-8 never reaches the reader.
TEST(HostileBody, BrokenStringsFailWithTheirPlace) {
  const std::string parse = "Deserialization error: Failed to parse response: ";
  struct Case {
    std::string result;
    std::string message;
  };
  const std::size_t at = std::string(R"({"jsonrpc":"2.0","result":{"text":")").size();
  const Case cases[] = {
      {R"({"text":"\ud800"})", parse + "unexpected end of hex escape" + at_column(at + 7)},
      {R"({"text":"\udc00"})", parse + "lone leading surrogate in hex escape" + at_column(at + 6)},
      {R"({"text":"\ud800\u0041"})",
       parse + "lone leading surrogate in hex escape" + at_column(at + 12)},
      {R"({"text":"\uzzzz"})", parse + "invalid escape" + at_column(at + 3)},
      {R"({"text":"\x"})", parse + "invalid escape" + at_column(at + 2)},
      {"{\"text\":\"a\tb\"}",
       parse + "control character (\\u0000-\\u001F) found while parsing a string" +
           at_column(at + 2)},
      {"{\"text\":\"a\xff\"}",
       "Deserialization error: Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes "
       "from index " +
           std::to_string(at + 1)},
      {"{\"text\":\"\xed\xa0\x80\"}",
       "Deserialization error: Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes "
       "from index " +
           std::to_string(at)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(outcome(envelope(c.result)), c.message);
  }
  EXPECT_EQ(outcome(envelope(R"({"text":"\u0000\ud83d\ude00"})")), "ok");
}

}  // namespace
