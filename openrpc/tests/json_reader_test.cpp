/*
 * Exercises the JSON reader from both sides: texts it must refuse, with the exact message and
 * place of the fault, and texts it must accept, with the kind and value of what comes back. Faults
 * are turned into strings by one helper, so tables of text and expected outcome can be compared
 * directly. Doubles are compared by their bits where the sign of zero or the last digit matters.
 * The final test runs a directory of sample files, judging each by the prefix of its name.
 */
#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>
#include "../src/json/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace json = openrpc::json;

namespace {

// Gives the message of the JsonError, or "accepted" when the parse returns. An exception of
// another type is not caught and fails the calling test.
std::string fault_of(std::string_view text) {
  try {
    json::parse(text);
  } catch (const json::JsonError& e) {
    return e.what();
  }
  return "accepted";
}

TEST(JsonReader, FaultMessagesAndPositions) {
  struct Case {
    const char* text;
    const char* fault;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[,]", "expected value at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[]\n\n  x", "trailing characters at line 3 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"a\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e3", "invalid number at line 1 column 3"},
      {"1e", "invalid number at line 1 column 2"},
      {"1E400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(fault_of(c.text), c.fault) << c.text;
}

TEST(JsonReader, NestingUpTo128LevelsIsRead) {
  std::string ok = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(fault_of(ok), "accepted");
  std::string deep = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(fault_of(deep), "recursion limit exceeded at line 1 column 129");
  std::string objects;
  // Each level adds five bytes, so the 129th brace stands at column 128 * 5 + 1 = 641. The objects
  // are never closed, which shows that the limit is reported on opening a level, before the end of
  // the text is seen.
  for (int i = 0; i < 129; ++i) objects += "{\"a\":";
  EXPECT_EQ(fault_of(objects), "recursion limit exceeded at line 1 column 641");
  // Far deeper input fails the same way, without exhausting the stack.
  EXPECT_EQ(fault_of(std::string(1'000'000, '[')), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonReader, NumbersKeepTheirKind) {
  // An integer takes the narrowest kind that holds it: 2^63 no longer fits int64 and becomes
  // uint64, 2^64 fits neither and becomes a double. A fraction or exponent makes a double even of
  // a whole value such as 1.0. Underflow, as in 1e-400, gives zero and is not a fault, unlike
  // overflow.
  auto v = json::parse(
      "[0, -1, 9223372036854775807, -9223372036854775808, 9223372036854775808,"
      " 18446744073709551616, 1.0, 1e3, -0, 1e-400]");
  const auto& a = v.as_array();
  EXPECT_TRUE(a[0].is_int64());
  EXPECT_EQ(a[1].as_int64(), -1);
  EXPECT_EQ(a[2].as_int64(), INT64_MAX);
  EXPECT_EQ(a[3].as_int64(), INT64_MIN);
  EXPECT_EQ(a[4].as_uint64(), 9223372036854775808ULL);
  EXPECT_EQ(a[5].as_double(), 18446744073709551616.0);
  EXPECT_TRUE(a[6].is_double());
  EXPECT_EQ(a[7].as_double(), 1000.0);
  ASSERT_TRUE(a[8].is_double());
  // The sign needs its own check because -0.0 == 0.0 holds; an integer could not carry it.
  EXPECT_TRUE(std::signbit(a[8].as_double()));
  EXPECT_EQ(a[9].as_double(), 0.0);
}

TEST(JsonReader, RandomDoublesReadBackBitIdentical) {
  // The fixed seed makes a failure repeatable. Drawing raw bits spreads the values over all
  // exponents, subnormals included, which drawing from a numeric range would not.
  std::mt19937_64 rng(20261220);
  std::uniform_int_distribution<std::uint64_t> bits;
  int checked = 0;
  while (checked < 200000) {
    std::uint64_t b = bits(rng);
    double d;
    std::memcpy(&d, &b, sizeof d);
    // JSON has no text for infinities and NaN. Skipped draws are not counted, so 200000 finite
    // values are still checked.
    if (!std::isfinite(d)) continue;
    std::string text;
    json::write_double(text, d);
    double back = json::parse(text).as_double();
    std::uint64_t back_bits;
    std::memcpy(&back_bits, &back, sizeof back);
    ASSERT_EQ(back_bits, b) << text;
    ++checked;
  }
  // The value that a plain strtod-like parser of lesser precision gets wrong.
  EXPECT_EQ(json::parse("-0.19914429958064706").as_double(), -0.19914429958064706);
}

// The exact case of reading a number (its digits as one integer of at most 2^53, a power of ten
// of at most 22 in size) and the texts just past it, which the general conversion reads.
TEST(JsonReader, NumbersAtTheEdgesOfTheExactCaseAreTheNearestDoubles) {
  // The power of ten that counts is the one left after the point is moved: 4.5e-21 is 45 with
  // power -22, just inside the exact case, and 90071992547409.93e2 is 9007199254740993 with power
  // 0, just past 2^53.
  const std::pair<const char*, double> cases[] = {
      {"0", 0.0},
      {"-0", -0.0},
      {"-0.0e-5", -0.0},
      {"0e999", 0.0},
      {"-0.000E+2000", -0.0},
      {"0.5", 0.5},
      {"-1", -1.0},
      {"1e5", 1e5},
      {"1E+2", 100.0},
      {"1e007", 1e7},
      // 2^53, then the first integer a double cannot hold (a tie, to even) and the next ones.
      {"9007199254740992", 9007199254740992.0},
      {"9007199254740993", 9007199254740992.0},
      {"9007199254740995", 9007199254740996.0},
      {"900719925474099.3", 900719925474099.3},
      {"90071992547409.93e2", 9007199254740993e0},
      {"0.9007199254740993", 0.9007199254740993},
      // Powers of ten of 22 and 23 in size.
      {"1e22", 1e22},
      {"1e23", 1e23},
      {"9007199254740991e22", 9007199254740991e22},
      {"9007199254740991e23", 9007199254740991e23},
      {"1e-22", 1e-22},
      {"1e-23", 1e-23},
      {"4.5e-21", 4.5e-21},
      {"1234567890123456e-22", 1234567890123456e-22},
      {"123456789012345.6e-8", 123456789012345.6e-8},
      // 15, 16, 17, 19 and 20 digits.
      {"0.123456789012345", 0.123456789012345},
      {"0.1234567890123456", 0.1234567890123456},
      {"0.12345678901234567", 0.12345678901234567},
      {"1234567890123456789", 1234567890123456789.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"-0.19914429958064706", -0.19914429958064706},
      // Leading zeros of a fraction count toward the power of ten, not the digits.
      {"0.0000000000000000000001", 1e-22},
      {"0.00000000000000000000001", 1e-23},
      {"0.0000000000000000000000000000000000000000000000001", 1e-49},
      {"0.00005", 0.00005},
      {"1.00000000000000000000000000000000001", 1.0},
      {"100000000000000000000000e-23", 1.0},
      // Runs of digits of every length up to and past eight, read eight at a time.
      {"7", 7.0},
      {"0.7777777", 0.7777777},
      {"0.77777777", 0.77777777},
      {"0.777777777", 0.777777777},
      {"7777777.7777777", 7777777.7777777},
      {"77777777.77777777", 77777777.77777777},
      {"-12345678.9", -12345678.9},
      // Far outside: the nearest subnormal, zero and infinity.
      {"4.9e-324", 4.9e-324},
      {"2.4e-324", 0.0},
      {"1e-400", 0.0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
  };
  for (const auto& [text, expected] : cases) {
    // This conversion returns infinity for 1e400, where json::parse reports "number out of range".
    const double got = json::number_from_text(text);
    // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " gave " << got;
  }
}

TEST(JsonReader, StringsAreDecoded) {
  auto v = json::parse(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20ac\ud83d\ude00", "é€😀"])");
  const auto& a = v.as_array();
  EXPECT_EQ(a[0].as_string(), "a\"b\\c/d\b\f\n\r\t");
  // The surrogate pair d83d de00 joins into U+1F600, a single four-byte UTF-8 sequence, not two
  // three-byte ones.
  EXPECT_EQ(a[1].as_string(), "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(a[2].as_string(), a[1].as_string());
}

TEST(JsonReader, DuplicateKeysInFreeFormValuesKeepTheLastValueAtTheFirstPlace) {
  auto v = json::parse(R"({"a":1,"b":2,"a":3})");
  // Comparing the written text checks the order of the members as well as their values.
  EXPECT_EQ(json::to_string(v), R"({"a":3,"b":2})");
}

// Each file of JSONTestSuite: y_ must be accepted, n_ rejected, i_ answered either way.
TEST(JsonReader, JsonTestSuite) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VEXA_TESTDATA_DIR) / "JSONTestSuite" / "test_parsing";
  // Stops here if the data is absent, since the directory iterator below would throw.
  ASSERT_TRUE(fs::is_directory(dir)) << dir;
  std::size_t files = 0;
  std::vector<std::string> accepted_implementation_defined;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Binary mode keeps the bytes as stored, without newline translation.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    bool accepted = true;
    try {
      json::parse(text);
    } catch (const json::JsonError&) {
      accepted = false;
    }
    ++files;
    if (name.starts_with("y_")) {
      EXPECT_TRUE(accepted) << name;
    }
    if (name.starts_with("n_")) {
      EXPECT_FALSE(accepted) << name;
    }
    if (name.starts_with("i_") && accepted) accepted_implementation_defined.push_back(name);
  }
  // Guards against a nearly empty directory, for which the loop would pass having checked little.
  EXPECT_GT(files, 300u);
  // Directory order is unspecified; sorting keeps the recorded list the same from run to run.
  std::sort(accepted_implementation_defined.begin(), accepted_implementation_defined.end());
  std::string list;
  for (const auto& n : accepted_implementation_defined) list += n + " ";
  // Goes into the test report only, so a change in these answers does not fail the test.
  RecordProperty("accepted_i_files", list);
}

}  // namespace
