/*
 * Reads and writes structs as JSON through the table each one declares: fields() ties a key to a
 * member, and record_name is what a fault calls the struct. Params serves the writing test, while
 * Sample, with Inner nested in it, serves the reading tests, first for the values and then for the
 * exact wording and place of faults. The last test reads a bare array with no struct around it.
 */
#include <openrpc/json/record.hpp>

#include <gtest/gtest.h>

namespace json = openrpc::json;

namespace {

struct Inner {
  std::optional<std::string> name;
  static constexpr std::string_view record_name = "Inner";
  static constexpr auto fields() { return std::tuple{json::field("name", &Inner::name)}; }
};

struct Sample {
  // Not optional, unlike the other fields, so a text without it is a fault; the 0 does not stand
  // in for a missing key.
  std::int64_t count = 0;
  std::optional<bool> flag;
  std::optional<double> ratio;
  std::optional<std::string> label;
  std::optional<std::vector<json::value>> items;
  std::optional<json::value> any;
  std::optional<Inner> inner;
  std::optional<std::uint64_t> big;

  static constexpr std::string_view record_name = "Sample";
  static constexpr auto fields() {
    return std::tuple{json::field("count", &Sample::count), json::field("flag", &Sample::flag),
                      json::field("ratio", &Sample::ratio), json::field("label", &Sample::label),
                      json::field("items", &Sample::items), json::field("any", &Sample::any),
                      json::field("inner", &Sample::inner), json::field("big", &Sample::big)};
  }
};

struct Params {
  std::string query;
  std::optional<std::int64_t> top_k;
  // Two optionals tell three states apart: with the outer one empty the key is left out, with only
  // the inner one empty null is written, and with both set the array is.
  std::optional<std::optional<std::vector<json::value>>> queries;
  std::optional<std::map<std::string, std::string>> filters;
  std::optional<double> temperature;
  static constexpr std::string_view record_name = "Params";
  static constexpr auto fields() {
    return std::tuple{json::field("query", &Params::query), json::field("top_k", &Params::top_k),
                      json::field("queries", &Params::queries),
                      json::field("filters", &Params::filters),
                      json::field("temperature", &Params::temperature)};
  }
};

// Turns success into a text as well, so that accepted and refused inputs can share one table.
std::string fault_of(std::string_view text) {
  try {
    json::from_json<Sample>(text);
  } catch (const json::JsonError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(Record, WritesFieldsInDeclarationOrderAndLeavesOutAbsentOnes) {
  EXPECT_EQ(json::to_json(Params{"q", {}, {}, {}, {}}), R"({"query":"q"})");
  // The empty inner optional sets the outer one, hence the null in the output; a plain {} here
  // would drop the key instead.
  Params all{"q", 5, std::optional<std::vector<json::value>>{},
             std::map<std::string, std::string>{{"k", "v"}}, 0.5};
  EXPECT_EQ(json::to_json(all),
            R"({"query":"q","top_k":5,"queries":null,"filters":{"k":"v"},"temperature":0.5})");
  Params list{
      "q", {}, std::optional<std::vector<json::value>>{std::vector<json::value>{1, "a"}}, {}, {}};
  EXPECT_EQ(json::to_json(list), R"({"query":"q","queries":[1,"a"]})");
  Params inf{"q", {}, {}, {}, std::numeric_limits<double>::infinity()};
  EXPECT_EQ(json::to_json(inf), R"({"query":"q","temperature":null})");
}

TEST(Record, ReadsByExactKeySkippingUnknownOnes) {
  // "Count" holds a string, so matching keys without regard to case would end in a type fault for
  // the i64 field.
  auto s = json::from_json<Sample>(
      R"({"Count":"x","count":7,"extra":{"deep":[1,{"x":null}]},"flag":null,"ratio":3,
          "label":"l","items":[1,"two",null],"any":{"k":[]},"inner":{"name":"n","z":1},
          "big":18446744073709551615})");
  EXPECT_EQ(s.count, 7);
  EXPECT_FALSE(s.flag);
  EXPECT_EQ(s.ratio, 3.0);
  EXPECT_EQ(s.label, "l");
  ASSERT_TRUE(s.items);
  EXPECT_EQ(s.items->size(), 3u);
  EXPECT_EQ(json::to_string(*s.any), R"({"k":[]})");
  EXPECT_EQ(s.inner->name, "n");
  EXPECT_EQ(s.big, 18446744073709551615ULL);
  // An escaped key is the same key.
  EXPECT_EQ(json::from_json<Sample>(R"({"co\u0075nt":1})").count, 1);
}

TEST(Record, FaultsNameTheFieldAndTheTypes) {
  struct Case {
    const char* text;
    const char* fault;
  };
  // The column depends on the kind of fault. A wrong scalar is placed at its last character: in
  // {"count":1.5} the number ends at column 12. A wrong map or sequence is placed just before its
  // opening bracket: in {"count":1,"label":{}} that is column 19, the colon. A missing field is
  // reported at the closing brace, a duplicate at the end of the second key.
  const Case cases[] = {
      {R"({"flag":true})", "missing field `count` at line 1 column 13"},
      {R"({"count":1,"count":2})", "duplicate field `count` at line 1 column 18"},
      {R"({"count":1.5})", "invalid type: floating point `1.5`, expected i64 at line 1 column 12"},
      {R"({"count":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 12"},
      {R"({"count":1e3})",
       "invalid type: floating point `1000.0`, expected i64 at line 1 column 12"},
      {R"({"count":9223372036854775807})", "accepted"},
      {R"({"count":-9223372036854775808})", "accepted"},
      {R"({"count":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 28"},
      {R"({"count":"7"})", "invalid type: string \"7\", expected i64 at line 1 column 12"},
      {R"({"count":null})", "invalid type: null, expected i64 at line 1 column 13"},
      {R"({"count":1,"flag":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 19"},
      {R"({"count":1,"label":false})",
       "invalid type: boolean `false`, expected a string at line 1 column 24"},
      {R"({"count":1,"label":{}})", "invalid type: map, expected a string at line 1 column 19"},
      {R"({"count":1,"items":{"a":1}})",
       "invalid type: map, expected a sequence at line 1 column 19"},
      {R"({"count":1,"ratio":"x"})",
       "invalid type: string \"x\", expected f64 at line 1 column 22"},
      {R"({"count":1,"inner":[]})",
       "invalid type: sequence, expected struct Inner at line 1 column 19"},
      {R"({"count":1,"big":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 19"},
      {R"("text")", "invalid type: string \"text\", expected struct Sample at line 1 column 6"},
      {R"({"count":1} [])", "trailing characters at line 1 column 13"},
      {R"({"count":1,"x":[1,}})", "expected value at line 1 column 19"},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.text), c.fault) << c.text;
}

TEST(Record, SequencesOfValuesFromBareArrays) {
  auto docs = json::from_json<std::vector<json::value>>(R"( [1, "a", {"id":"x"}, null] )");
  EXPECT_EQ(docs.size(), 4u);
  try {
    json::from_json<std::vector<json::value>>("{}");
    FAIL();
  } catch (const json::JsonError& e) {
    // Column 0 follows from the same rule: nothing stands before the opening brace.
    EXPECT_STREQ(e.what(), "invalid type: map, expected a sequence at line 1 column 0");
  }
}

}  // namespace
