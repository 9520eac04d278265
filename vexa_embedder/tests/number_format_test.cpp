/*
 * Checks the text that number_format writes for fixed decimals, padded integers, ranks and ranked
 * lines, against literals or against text built another way. The random tests need a reference:
 * std::to_chars for fixed decimals, and number_from_text followed by append_fixed for the score of
 * a ranked line. That second reference leans on append_fixed, so a fault there shows first in the
 * tests that check append_fixed by itself.
 */
#include "../src/cli/commands/number_format.hpp"

#include <openrpc/json/checked.hpp>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace number_format = vexa_cli::number_format;

namespace {

// append_fixed adds to the end of its string, so starting from an empty one leaves exactly the
// text of this one number.
std::string fixed(double v, int decimals) {
  std::string out;
  number_format::append_fixed(out, v, decimals);
  return out;
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST(NumberFormatTest, FixedRoundsTheExactBinaryValue) {
  const FixedCase cases[] = {
      // 12.345 is stored as 12.3450000000000006394884621840901672840118408203125.
      {12.345, 2, "12.35"},
      // 812.46 is stored as 812.4600000000000363797880709171295166015625.
      {812.46, 1, "812.5"},
      {907.46, 1, "907.5"},
      // 0.8731 is stored as 0.87309999999999998721023075631819665431976318359375.
      {0.8731, 3, "0.873"},
      // 2.675 is stored just below, so it rounds down, unlike its decimal text.
      {2.675, 2, "2.67"},
      // Exact ties go to the even digit.
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.5, 0, "2"},
      {95.0, 1, "95.0"},
      {0.0, 2, "0.00"},
      {3.0, 2, "3.00"},
      {2.4, 2, "2.40"},
      {1.0, 4, "1.0000"},
      {0.5, 4, "0.5000"},
      {-0.25, 4, "-0.2500"},
      {-0.0, 2, "-0.00"},
      {123456789.987654321, 3, "123456789.988"},
      {1e20, 1, "100000000000000000000.0"},
  };
  for (const FixedCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fixed(c.value, c.decimals), c.text);
  }
}

TEST(NumberFormatTest, TheStoredValueOf12_345LiesAboveIt) {
  // The reason 12.345 rounds up: its nearest double is a little larger.
  char exact[64];
  // Thirty decimals are enough to show the first digits past 12.345, and the 33 characters with
  // their terminator fit the buffer.
  std::snprintf(exact, sizeof exact, "%.30f", 12.345);
  EXPECT_STREQ(exact, "12.345000000000000639488462184090");
}

TEST(NumberFormatTest, FixedOfTheLargestDoubleIsWrittenInFull) {
  std::string text = fixed(1.7976931348623157e308, 4);
  // The largest double is a whole number of 309 digits; the point and four zeros make the other 5
  // characters, 314 in all.
  EXPECT_EQ(text.size(), 309u + 5u);
  EXPECT_EQ(text.substr(0, 6), "179769");
  EXPECT_EQ(text.substr(text.size() - 5), ".0000");
}

TEST(NumberFormatTest, PaddedRightAlignsAndNeverCuts) {
  // The width is a minimum and the sign counts towards it: -1 fills two places without a space,
  // while 100 takes three places in a width of 2.
  struct {
    std::int64_t v;
    int width;
    const char* text;
  } cases[] = {{1, 2, " 1"}, {9, 2, " 9"},  {10, 2, "10"},   {100, 2, "100"},
               {0, 2, " 0"}, {-1, 2, "-1"}, {-10, 2, "-10"}, {5, 1, "5"}};
  for (const auto& c : cases) {
    std::string out;
    number_format::append_padded(out, c.v, c.width);
    EXPECT_EQ(out, c.text);
  }
}

TEST(NumberFormatTest, IntegersInPlainDecimal) {
  // INT64_MIN has no positive counterpart in 64 bits, so code that negates first and then writes
  // digits would fail on that row.
  for (auto [v, text] : {std::pair<std::int64_t, const char*>{0, "0"},
                         {-5, "-5"},
                         {1234567, "1234567"},
                         {INT64_MIN, "-9223372036854775808"},
                         {INT64_MAX, "9223372036854775807"}}) {
    std::string out;
    number_format::append_integer(out, v);
    EXPECT_EQ(out, text);
  }
}

// A rank counted up from any start shows what writing it anew shows.
TEST(NumberFormatTest, RanksCountedUpOneAtATime) {
  struct Case {
    std::size_t first;
    std::size_t count;
  };
  // The runs cross the places where the text grows or carries: 9 to 10, 99 to 100, 999 to 1000,
  // 99999 to 100000 and 999999 to 1000000. In the last run first + count is 18446744073709551615,
  // the largest 64-bit value; a count one higher would wrap the sum to 0 and the loop would check
  // nothing.
  const Case cases[] = {{1, 120},   {95, 10},         {999, 3},
                        {99999, 3}, {1000000 - 2, 4}, {18446744073709551610ull, 5}};
  for (const Case& c : cases) {
    number_format::RankText rank(c.first);
    for (std::size_t r = c.first; r < c.first + c.count; ++r, rank.next()) {
      std::string fresh;
      number_format::append_padded(fresh, static_cast<std::int64_t>(r), 2);
      // append_padded takes a signed value, so a rank above INT64_MAX would not survive the cast.
      // Such ranks have far more than two digits, so to_string without padding gives the expected
      // text.
      if (r > static_cast<std::size_t>(INT64_MAX)) fresh = std::to_string(r);
      EXPECT_EQ(rank.text(), fresh) << r;
    }
  }
  EXPECT_EQ(number_format::RankText(7).text(), " 7");
  number_format::RankText nine(9);
  // The carry out of 9 takes the place of the padding space, so the text stays two characters
  // long.
  nine.next();
  EXPECT_EQ(nine.text(), "10");
}

// The integer formatter of the small fixed-point cases against the standard library's exact
// conversion, over random magnitudes, exact ties (multiples of powers of two) and tiny values.
TEST(NumberFormatTest, FixedAgreesWithTheStandardConversion) {
  // A constant seed repeats the same draws in each run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937_64 random(20240601);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> exponent(-60, 60);
  std::uniform_int_distribution<std::int64_t> ties(-(1 << 20), 1 << 20);
  auto expected = [](double v, int decimals) {
    char buffer[400];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    return std::string(buffer, end.ptr);
  };
  for (int k = 0; k < 200000; ++k) {
    double v;
    switch (k % 3) {
      case 0:
        v = std::ldexp(unit(random), exponent(random));
        break;
      case 1:
        // An odd multiple of 2^-(d+1) is an exact tie at d decimals. For k = 16 the scale is 2^-2
        // and one decimal is asked for, so a draw of 1 gives 0.25, halfway between 0.2 and 0.3,
        // and the even digit wins.
        v = std::ldexp(static_cast<double>(ties(random)), -(k % 14));
        break;
      default:
        // The scale goes down to 2^-1079, past the smallest subnormal 2^-1074, so some values
        // become zero; negated for odd k, they must still show their minus sign.
        v = std::ldexp(unit(random), -(k % 1080));
    }
    if (k % 2) v = -v;
    const int decimals = 1 + k % 4;
    ASSERT_EQ(fixed(v, decimals), expected(v, decimals)) << v << " " << decimals;
  }
}

// A ranked line shows its score's text as that text's nearest double, rounded with 4 decimals:
// read from the digits where they decide, from the double where they do not (exact halves,
// exponents, long digit strings). Random decimals of every length, halves and near halves.
TEST(NumberFormatTest, RankedScoresShowTheirNearestDouble) {
  std::mt19937_64 random(20261221);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> length(0, 18);
  auto digits = [&](int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += static_cast<char>('0' + digit(random));
    return out;
  };
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "1",
                                    "0.5",
                                    "0.99995",
                                    "0.99994999",
                                    "0.999950001",
                                    "-0.00005",
                                    "-0.00004",
                                    "0.00015",
                                    "0.00025",
                                    "2.675",
                                    "0.32385",
                                    "0.323850",
                                    "0.32384999999999999",
                                    "0.3238500000000001",
                                    "12345678901.12345",
                                    "1234567890.12345",
                                    "123456789.123456",
                                    "99999999999.99995",
                                    "1e-400",
                                    "1E2",
                                    "2.5e-5",
                                    "-1.5e3",
                                    "123456789012345678901234567890"};
  for (int k = 0; k < 100000; ++k) {
    std::string text = k % 2 ? "-" : "";
    // Lengths 0 to 18 fold into 0 to 11 digits before the point. Zero digits give a single '0',
    // and otherwise the first digit is 1 to 9, because a JSON number has no leading zeros.
    const int whole = length(random) % 12;
    text += static_cast<char>(whole == 0 ? '0' : '1' + digit(random) % 9);
    text += digits(std::max(whole - 1, 0));
    const int decimals = length(random);
    // With no decimals the point is left out too, as JSON does not allow a number to end in one.
    if (decimals > 0) {
      text += '.';
      text += digits(decimals);
      // Halves at the fifth decimal, with and without something after them.
      if (k % 5 == 0 && decimals >= 5)
        text.replace(text.size() - static_cast<std::size_t>(decimals) + 4, std::string::npos,
                     k % 3 ? "5" : "50001");
    }
    if (k % 17 == 0) text += "e-" + std::to_string(digit(random));
    texts.push_back(text);
  }
  const number_format::RankText rank(1);
  for (const std::string& text : texts) {
    std::string expected = " 1. id (score: ";
    number_format::append_fixed(expected, openrpc::json::number_from_text(text), 4);
    expected += ")\n";
    // write_ranked_line writes into memory that must already be there: two characters for "id"
    // plus kRankedLineExtra for the rest. It returns the end of what it wrote, and the distance
    // from the start trims the unused filler before the comparison.
    std::string line(2 + number_format::kRankedLineExtra, '\0');
    line.resize(static_cast<std::size_t>(
        number_format::write_ranked_line(line.data(), rank, "id", text) - line.data()));
    ASSERT_EQ(line, expected) << text;
  }
}

}  // namespace
