#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/record.hpp>
#include <openrpc/transport/json_rpc.hpp>

#include "../src/json/walk.hpp"
#include "json_test_help.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace json = openrpc::json;
namespace checked = openrpc::json::checked;
using openrpc::OpenRpcError;

namespace {

using json_test::Listing;

TEST(LazyValue, MembersFollowTheTreesRules) {
  struct Case {
    const char* object;
    const char* key;
    std::optional<std::string_view> member;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[1,{"a":2}],"a":3})", "a", "3"},  // the last occurrence counts
      {R"({"a":1,"b":[1,{"a":2}]})", "b", R"([1,{"a":2}])"},
      {R"({ "x" : "br]a}c\"k" , "y" : true })", "x", R"("br]a}c\"k")"},
      {R"({ "x" : "br]a}c\"k" , "y" : true })", "y", "true"},
      {R"({"\u0069d":"esc","id2":0})", "id", R"("esc")"},
      {R"({"s":"\\","t":-0.5e3})", "t", "-0.5e3"},
      {R"({"a":1})", "b", std::nullopt},
      {R"([{"a":1}])", "a", std::nullopt},
      {R"("a")", "a", std::nullopt},
      {"{}", "a", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checked::member(c.object, c.key), c.member) << c.object << " " << c.key;
  }
}

TEST(LazyValue, IntegerNumberAndStringViews) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> integer;
    std::optional<double> number;
  };
  const Case cases[] = {
      {"12", 12, 12.0},
      {"-3", -3, -3.0},
      {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
      {"9223372036854775808", std::nullopt, 9223372036854775808.0},
      {"-9223372036854775808", INT64_MIN, -9223372036854775808.0},
      {"-9223372036854775809", std::nullopt, -9223372036854775809.0},
      {"1.0", std::nullopt, 1.0},
      {"1E2", std::nullopt, 100.0},
      {"1e-400", std::nullopt, 0.0},
      {"\"1\"", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checked::integer(c.text), c.integer) << c.text;
    EXPECT_EQ(checked::number(c.text), c.number) << c.text;
  }
  // -0 is written without fraction or exponent: the integer 0, as record fields read it; as a
  // number it keeps its sign.
  EXPECT_EQ(checked::integer("-0"), 0);
  ASSERT_TRUE(checked::number("-0"));
  EXPECT_TRUE(std::signbit(*checked::number("-0")));

  std::string scratch;
  EXPECT_EQ(checked::string(R"("plain")", scratch), "plain");
  EXPECT_EQ(checked::string(R"("a\"b\\c\/\n\u00e9\ud83d\ude00")", scratch),
            "a\"b\\c/\n\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(checked::string("5", scratch), std::nullopt);
}

// The elements of an array are its values' own texts, without the white space around them,
// whether the quick check reads the array at once or (for what it gives up on) one by one.
TEST(LazyValue, ElementsAreTheTextsOfTheValues) {
  struct Case {
    std::string array;
    std::vector<std::string> elements;
  };
  const std::vector<Case> cases = {
      {"[]", {}},
      {" [ ] ", {}},
      {"[1,-2.5,3e2,0]", {"1", "-2.5", "3e2", "0"}},
      {"[ 1 ,\n2\t, 3 ]", {"1", "2", "3"}},
      {R"([{"a":[1,2]},[],{},[[3]],"x",true,null])",
       {R"({"a":[1,2]})", "[]", "{}", "[[3]]", R"("x")", "true", "null"}},
      {R"([ {"id" : "a"} , {"id":"b"}])", {R"({"id" : "a"})", R"({"id":"b"})"}},
      // Read one by one: a surrogate pair, and a number that needs converting.
      {R"(["\ud834\udd1e", 1, {"b": "\uD834\uDD1E"}])",
       {R"("\ud834\udd1e")", "1", R"({"b": "\uD834\uDD1E"})"}},
      {"[1.5E308, 2]", {"1.5E308", "2"}},
  };
  for (const Case& c : cases) {
    const auto body = openrpc::json::share_text(c.array);
    json::Reader reader(*body);
    reader.keep_alive(body);
    const json::LazyValues values = json::Codec<json::LazyValues>::read(reader);
    reader.expect_end();
    const std::vector<std::string> texts(values.begin(), values.end());
    EXPECT_EQ(texts, c.elements) << c.array;
    EXPECT_EQ(static_cast<std::size_t>(std::distance(values.begin(), values.end())),
              c.elements.size())
        << c.array;
  }
}

TEST(LazyValue, FirstElementsStopEarly) {
  auto three = checked::first_elements(R"([ 1 , "a,]" , [2,3] , {"b":[]} , 5 ])", 4);
  ASSERT_TRUE(three);
  EXPECT_EQ(*three, (std::vector<std::string_view>{"1", R"("a,]")", "[2,3]", R"({"b":[]})"}));
  EXPECT_EQ(checked::first_elements("[]", 10)->size(), 0u);
  EXPECT_EQ(checked::first_elements(R"({"a":1})", 10), std::nullopt);
}

// A body handed over with its ownership is kept once: the elements point into it.
TEST(LazyValue, ResultValuesShareTheBody) {
  auto body = openrpc::json::share_text(
      R"({"jsonrpc":"2.0","id":1,"result":{"hits":[{"id":"a"}, 2 ,"s"],"info":{"k":[1]}}})");
  Listing listing = openrpc::parse_rpc_response<Listing>(body);
  ASSERT_TRUE(listing.hits && listing.info);
  const std::vector<std::string_view> hits(listing.hits->begin(), listing.hits->end());
  ASSERT_EQ(hits, (std::vector<std::string_view>{R"({"id":"a"})", "2", R"("s")"}));
  EXPECT_EQ(hits[0].data(), body->data() + body->find(R"({"id")"));
  EXPECT_EQ(listing.info->text().data(), body->data() + body->find(R"({"k")"));
  // The list is still there as a JSON value.
  EXPECT_EQ(json::parse(listing.hits->text()), json::parse(R"([{"id":"a"},2,"s"])"));
  EXPECT_EQ(*listing.info, json::parse(R"({"k":[1]})"));
  // The values keep the body alive.
  body.reset();
  EXPECT_EQ(listing.hits->front().to_value(), json::parse(R"({"id":"a"})"));
}

// Without an owner the kept values copy their text.
TEST(LazyValue, ValuesReadFromABorrowedTextCopyIt) {
  std::string text = R"({"hits":[1,[2]],"info":"x"})";
  Listing listing = json::from_json<Listing>(text);
  text.assign(text.size(), ' ');
  EXPECT_EQ(listing.hits->text(), "[1,[2]]");
  EXPECT_EQ(*std::next(listing.hits->begin()), "[2]");
  EXPECT_EQ(listing.info->text(), R"("x")");
}

// One pass over the body keeps the order of the checks: a syntax fault anywhere wins over a
// wrong type in the result, an error member wins over any result fault.
TEST(LazyValue, TheOrderOfChecksHoldsInOnePass) {
  struct Case {
    const char* body;
    const char* outcome;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","result":{"hits":5},"id":1 x})",
       "Deserialization error: Failed to parse response: expected `,` or `}` at line 1 column 45"},
      {R"({"jsonrpc":"2.0","result":{"hits":5,"info":[}]},"id":1})",
       "Deserialization error: Failed to parse response: expected value at line 1 column 45"},
      {R"({"jsonrpc":"2.0","result":{"hits":5},"id":"1"})",
       "Deserialization error: Failed to parse response: invalid type: string \"1\", expected u64 "
       "at line 1 column 45"},
      {R"({"jsonrpc":"2.0","result":{"hits":5},"error":{"code":3,"message":"m"},"id":1})",
       "RPC error 3: m"},
      {R"({"jsonrpc":"2.0","error":{"code":3,"message":"m"},"result":{"hits":[1E400]},"id":1})",
       "Deserialization error: Failed to parse response: number out of range at line 1 column 73"},
      {R"({"jsonrpc":"2.0","result":{"hits":5},"id":1})",
       "Deserialization error: Failed to deserialize result: invalid type: integer `5`, expected a "
       "sequence"},
      {R"({"jsonrpc":"2.0","result":{"hits":[],"hits":[]},"id":1})",
       "Deserialization error: Failed to deserialize result: duplicate field `hits`"},
      {R"({"jsonrpc":"2.0","result":{"hits":[1,2],"info":-0},"id":1})", "ok"},
  };
  for (const Case& c : cases) {
    std::string got = "ok";
    try {
      openrpc::parse_rpc_response<Listing>(std::string_view(c.body));
    } catch (const OpenRpcError& e) {
      got = e.display();
    }
    EXPECT_EQ(got, c.outcome) << c.body;
  }
}

}  // namespace

namespace {

// A checked value is skipped by a quick loop that gives up on anything unusual; the exact reading
// then describes the fault. Skipping and reading a tree must agree on every text, faults and
// their places included.
using json_test::skip_outcome;
using json_test::tree_outcome;

TEST(LazyValue, SkippingAgreesWithReadingOnEveryText) {
  std::vector<std::string> texts = {
      R"([1, "a\"b", {"k": [true, false, null]}, -0.5e-3, 0])",
      R"({"a": [1, {"b": "\u00e9"}], "c": 1E400})",
      R"({"a": [1, {"b": "x"}], "c": 1E308})",
      R"([1, 2, {"a": [3, 4 x]}])",
      R"([1, {"a":1,}])",
      R"({"a" 1})",
      R"([01])",
      R"([1.])",
      R"([1e+])",
      R"(["tab	in string"])",
      R"(["\q"])",
      R"([tru])",
      R"({"a":[{"b":[{"c":"é"}]}],"d":"\ud800"})",
      "[\"\xED\xA0\x80\"]",
      "[\"\xC3\"]",
      std::string(128, '[') + std::string(128, ']'),
      std::string(129, '[') + std::string(129, ']'),
      std::string(100, '[') + "1 2" + std::string(100, ']'),
      std::string(100, '[') + "\"\\n\"" + std::string(100, ']') + "x",
      // Escapes are read by the quick loop too, surrogates in pairs included.
      R"(["\"\\\/\b\f\n\r\t\u0041\u00e9\uFFFF", {"\u006b": "0123456789abcd\n"}])",
      R"(["\uD834\uDD1E", "\ud834\udd1e"])",
      R"(["\uDD1E"])",
      R"(["\uD834x"])",
      R"(["\u12G4"])",
      R"(["\u12")",
      R"(["\)",
      R"(["abc\)",
      R"(["\u)",
      "[\"\\u00e9\xC3\xA9\\t\xF0\x9F\x98\x80\"]",
      "[\"\\n\x01\"]",
  };
  const std::filesystem::path suite = VEXA_TESTDATA_DIR "/JSONTestSuite/test_parsing";
  for (const auto& entry : std::filesystem::directory_iterator(suite)) {
    std::ifstream in(entry.path(), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(skip_outcome(text), tree_outcome(text)) << text.substr(0, 80);
  }
}

// Strings are scanned sixteen bytes at a time; whatever stands at any place of a long string,
// and however the text ends after it, the string is read as a tree reads it.
TEST(LazyValue, StringsAreReadAsATreeReadsThemWhereverTheirBytesFall) {
  for (std::size_t before = 0; before <= 34; ++before) {
    for (const char* special : {"\\n", "\\u00e9", "\\uD834\\uDD1E", "\\uDD1E", "\xC3\xA9",
                                "\xF0\x9F\x98\x80", "\xC3", "\x01", "\\x", "\\u12"}) {
      for (const char* ending : {"b\"]", "\"", "bb", ""}) {
        const std::string text = "[\"" + std::string(before, 'a') + special + ending;
        EXPECT_EQ(skip_outcome(text), tree_outcome(text)) << text;
      }
    }
  }
}

// Long arrays of numbers are checked 64 bytes at a time where the processor allows; whatever
// stands at any place of such an array, it is read as a tree reads it.
TEST(LazyValue, LongNumberArraysAreReadAsATreeReadsThemWhateverStandsInThem) {
  const char* numbers[] = {
      "0", "-0", "12", "-3.25", "0.001", "7", "123456789012345678901234567", "-0.5", "9.75", "100"};
  std::string plain;
  for (int i = 0; i < 60; ++i) {
    if (i) plain += ',';
    plain += numbers[i % 10];
  }
  EXPECT_EQ(skip_outcome("[" + plain + "]"), "accepted");
  // A text that ends at any place after a long run, a ',' included.
  for (std::size_t cut = 60; cut < 200; ++cut) {
    std::string text = "[";
    text.append(plain, 0, cut);
    EXPECT_EQ(skip_outcome(text), tree_outcome(text)) << text;
  }
  for (const char* odd :
       {"01",   "-01",   "-",     "1.", ".5",      "1.2.3", "--1",     "1-2", "1e5",
        "1E-5", " 2",    "2\n",   "",   "+1",      "0x1",   "1.5e308", "00",  "-.5",
        "1..2", "\"a\"", "[1,2]", "{}", "1.5E400", "2]",    "true"}) {
    // Before each ',' of the first 140 bytes, so at every place of the first blocks.
    for (std::size_t at = 0; at < 140; ++at) {
      if (plain[at] != ',') continue;
      std::string text = "[";
      text.append(plain, 0, at + 1);
      text += odd;
      text += ',';
      text.append(plain, at + 1);
      text += ']';
      EXPECT_EQ(skip_outcome(text), tree_outcome(text)) << text;
    }
  }
}

// Digits are counted many at a time too; a run of any length, whatever ends it, is read as a tree
// reads it.
TEST(LazyValue, DigitRunsOfEveryLengthAreReadAsATreeReadsThem) {
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string run(length, '7');
    for (const char* ending : {"]", " ]", "x]", "e5]", "E-", ".]", ".5]", "/]", ":]"}) {
      for (const std::string& number :
           {run, "-" + run, "0." + run, "1" + run + "." + run, "2e" + run, "0" + run}) {
        const std::string text = "[" + number + ending;
        EXPECT_EQ(skip_outcome(text), tree_outcome(text)) << text;
      }
    }
  }
}

// Text is scanned many bytes at a time; a byte that needs attention must be found wherever it
// stands in such a block, and the plain runs around it read unchanged.
TEST(LazyValue, EveryPlaceInALongStringIsLookedAt) {
  const std::vector<std::pair<std::string, std::string>> specials = {
      {"\\n", "\n"}, {"\\\"", "\""}, {"\xC3\xA9", "\xC3\xA9"}, {"{", "{"}, {"]", "]"}, {"\x01", ""},
      {"\xFF", ""},  {"\xC3", ""}};
  for (const auto& [raw, decoded] : specials) {
    for (std::size_t at = 0; at <= 40; ++at) {
      const std::string before(at, 'a');
      const std::string after(40 - at, 'b');
      // Spaces before the closing brackets put them, too, inside a long block.
      const std::string spaces(20, ' ');
      const std::string inner = R"({"s":")" + before + raw + after + "\"" + spaces + "}";
      const std::string text = R"({"k":)" + inner + R"(,"z":[1)" + spaces + "]" + spaces + "}";
      EXPECT_EQ(skip_outcome(text), tree_outcome(text)) << raw << " at " << at;
      if (decoded.empty()) continue;  // a fault, whose place both agree on
      EXPECT_EQ(json::parse(text).at("k").at("s").as_string(), before + decoded + after) << at;
      auto k = json::checked::member(text, "k");
      ASSERT_TRUE(k) << raw << " at " << at;
      EXPECT_EQ(*k, inner) << at;
      auto s = json::checked::member(*k, "s");
      ASSERT_TRUE(s) << raw << " at " << at;
      std::string scratch;
      EXPECT_EQ(json::checked::string(*s, scratch), before + decoded + after) << at;
      EXPECT_EQ(json::checked::member(text, "z"), "[1" + spaces + "]") << raw << " at " << at;
    }
  }
}

// Members are scanned 16 bytes at a time, and near the end of a text through its last 16 bytes;
// texts shorter than that a byte at a time. Every length of text, with the member looked for
// first or last, and escapes on either side of a block's edge, gives what the tree gives.
TEST(LazyValue, MembersAreFoundInTextsOfEveryLength) {
  const char* const values[] = {R"("x")",     R"("")",        R"("a\"b")",   R"("\\")",
                                R"("\\\"")",  R"("\u00e9é")", R"("}]\"[{")", "12",
                                "-0.5e-3",    "true",         "null",        R"({"id":"inner"})",
                                R"([1,"]"])", R"({"a":{}})"};
  const char* const keys[] = {R"("id")", R"("i\u0064")", R"("\u0069\u0064")"};
  for (std::size_t pad = 0; pad <= 40; ++pad) {
    const std::string padding(pad, 'a');
    for (const char* value : values) {
      for (const char* key : keys) {
        const std::string member = std::string(key) + ":" + value;
        const std::string texts[] = {
            "{" + member + "}",
            "{" + member + std::string(pad, ' ') + "}",
            R"({"p":")" + padding + R"(",)" + member + "}",
            R"({"p":")" + padding + R"(\"",)" + member + R"(,"q":1})",
            "{" + member + R"(,"p":")" + padding + R"("})",
            "{" + member + R"(,"n":)" + std::string(pad + 1, '7') + "}",
            "{\n\t" + member + " ,\r\n \"z\" : [ " + std::string(pad, ' ') + "1 ] }",
            // The last member given twice.
            R"({"id":"first","p":")" + padding + R"(",)" + member + "}",
        };
        for (const std::string& text : texts) {
          SCOPED_TRACE(text);
          auto found = checked::member(text, "id");
          ASSERT_TRUE(found);
          EXPECT_EQ(*found, value);
          EXPECT_EQ(json::parse(*found), json::parse(text).at("id"));
          EXPECT_EQ(checked::member(text, "d"), std::nullopt);
        }
      }
    }
    // A number that ends the text, or the last 16 bytes of it.
    const std::string digits(pad + 1, '3');
    EXPECT_EQ(checked::member(R"({"n":)" + digits + "}", "n"), digits);
    EXPECT_EQ(checked::member(R"({"n":)" + digits + " }", "n"), digits);
    EXPECT_EQ(*checked::first_elements("[" + digits + "]", 1),
              std::vector<std::string_view>{digits});
    EXPECT_EQ(*checked::first_elements("[" + std::string(pad, ' ') + "0," + digits + "\n]", 2),
              (std::vector<std::string_view>{"0", digits}));
  }
}

TEST(LazyValue, EachMemberIsWalkedInOrderWithItsKeysCharacters) {
  std::vector<std::pair<std::string, std::string>> seen;
  checked::for_each_member(
      R"({ "a" : 1 , "\u0062\"" :[ {"c":2} ], "a":"x" })",
      [&](std::string_view key, std::string_view member) { seen.emplace_back(key, member); });
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                      {"a", "1"}, {"b\"", R"([ {"c":2} ])"}, {"a", R"("x")"}}));
  for (const char* no_members : {"[1]", R"("a")", "5", "null", "{}", "{ }"}) {
    bool called = false;
    checked::for_each_member(no_members,
                             [&](std::string_view, std::string_view) { called = true; });
    EXPECT_FALSE(called) << no_members;
  }
}

// A long array is scanned 64 bytes at a time for its structure; a string or bracket at any place
// of such a run is still seen, so the member after the array is found.
TEST(LazyValue, StructureAnywhereInALongArrayIsSeen) {
  for (std::size_t run = 0; run <= 140; ++run) {
    for (const char* inside : {R"("x]")", "[]", "{}", R"({"b":0})", "[[\"]\"]]"}) {
      std::string numbers;
      for (std::size_t i = 0; i < run / 2; ++i) numbers += "7,";
      if (run % 2) numbers += ' ';
      const std::string text =
          R"({"a":[)" + numbers + inside + R"(],"b":)" + std::to_string(run) + "}";
      EXPECT_EQ(checked::member(text, "b"), std::to_string(run)) << text;
    }
  }
}

}  // namespace
