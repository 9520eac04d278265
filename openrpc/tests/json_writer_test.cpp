/*
 * Pins the exact text the JSON writer produces, comparing whole strings so that a stray space or
 * digit fails. Doubles are checked in two forms: the JSON one, which turns to an exponent for very
 * large and very small values, and a plain one for fault texts. The last test parses a document
 * and writes it back, so it relies on the reader too.
 */
#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace json = openrpc::json;

namespace {

std::string text_of(double d) {
  std::string out;
  json::write_double(out, d);
  return out;
}

TEST(JsonWriter, DoublesInShortestForm) {
  struct Case {
    double value;
    const char* text;
  };
  // The cases stand on both sides of the switch to an exponent: 1e15 and 0.00001 are written out,
  // 1e16 and 1e-6 are not. Infinities and NaN, which JSON cannot express, become null.
  const Case cases[] = {
      {2.0, "2.0"},
      {0.25, "0.25"},
      {123.456, "123.456"},
      {0.00001, "0.00001"},
      {1000000000000000.0, "1000000000000000.0"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {1e16, "1e16"},
      {1e21, "1e21"},
      {1e-6, "1e-6"},
      {-1.5e-7, "-1.5e-7"},
      {1.2345678901234568e20, "1.2345678901234568e20"},
      {0.1, "0.1"},
      {-0.19914429958064706, "-0.19914429958064706"},
      {123456789012345.6, "123456789012345.6"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(c.value), c.text) << c.text;
}

TEST(JsonWriter, PlainDoublesForFaultTexts) {
  EXPECT_EQ(json::format_plain_double(1.5), "1.5");
  EXPECT_EQ(json::format_plain_double(1000.0), "1000.0");
  EXPECT_EQ(json::format_plain_double(1e20), "100000000000000000000.0");
  EXPECT_EQ(json::format_plain_double(1.5e-7), "0.00000015");
  EXPECT_EQ(json::format_plain_double(-0.0), "-0.0");
}

TEST(JsonWriter, StringsEscapeOnlyWhatMustBeEscaped) {
  std::string out;
  json::write_string(out, "q\" b\\ / \b\f\n\r\t \x01\x1f\x7f \xC3\xA9");
  EXPECT_EQ(out, "\"q\\\" b\\\\ / \\b\\f\\n\\r\\t \\u0001\\u001f\x7f \xC3\xA9\"");
  std::string nul;
  // The length is given because a view made from the bare literal would stop at the zero byte and
  // be empty.
  json::write_string(nul, std::string_view("\0", 1));
  EXPECT_EQ(nul, "\"\\u0000\"");
}

TEST(JsonWriter, ValuesAreCompactAndKeepMemberOrder) {
  const char* text = R"({ "z" : [1, -2, 18446744073709551615, 2.5, true, false, null],
                         "a" : {"s": "x"}, "e": [], "o": {} })";
  EXPECT_EQ(json::to_string(json::parse(text)),
            R"({"z":[1,-2,18446744073709551615,2.5,true,false,null],"a":{"s":"x"},"e":[],"o":{}})");
}

}  // namespace
