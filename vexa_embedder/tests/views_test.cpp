#include <vexa_embedder/cli/commands/views.hpp>

#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

namespace views = vexa_cli::views;

namespace {

std::string fixed(double v, int decimals) {
  std::string out;
  views::append_fixed(out, v, decimals);
  return out;
}

// The ranked line of a hit (checked JSON text) at `rank`, as the reports write it.
std::string ranked_line(std::size_t rank, std::string_view hit) {
  std::string scratch;
  const views::RankedHit shown = views::ranked_hit(hit, scratch);
  std::string line(shown.id.size() + views::kRankedLineExtra, '\0');
  line.resize(static_cast<std::size_t>(
      views::write_ranked_line(line.data(), views::RankText(rank), shown.id, shown.score) -
      line.data()));
  return line;
}

struct ViewCase {
  const char* section;  // JSON text of the section; the key looked up is "k"
  std::optional<std::int64_t> integer;
  std::optional<double> number;
};

TEST(ViewsTest, IntegerAndNumberViewsOfOneKey) {
  const ViewCase cases[] = {
      {R"({"k":384})", 384, 384.0},
      {R"({"k":-1})", -1, -1.0},
      {R"({"k":0})", 0, 0.0},
      {R"({"k":9223372036854775807})", INT64_MAX, 9223372036854775807.0},
      {R"({"k":-9223372036854775808})", INT64_MIN, -9223372036854775808.0},
      // Above the signed range: a number, but not an integer of the view.
      {R"({"k":9223372036854775808})", std::nullopt, 9223372036854775808.0},
      {R"({"k":384.0})", std::nullopt, 384.0},
      {R"({"k":384.5})", std::nullopt, 384.5},
      {R"({"k":1e3})", std::nullopt, 1000.0},
      {R"({"k":-0})", 0, -0.0},
      {R"({"k":"384"})", std::nullopt, std::nullopt},
      {R"({"k":true})", std::nullopt, std::nullopt},
      {R"({"k":null})", std::nullopt, std::nullopt},
      {R"({"k":[1]})", std::nullopt, std::nullopt},
      {R"({"k":{"k":1}})", std::nullopt, std::nullopt},
      {R"({"other":1})", std::nullopt, std::nullopt},
      {R"({})", std::nullopt, std::nullopt},
      // Keys are looked up only in objects.
      {R"([{"k":1}])", std::nullopt, std::nullopt},
      {R"("k")", std::nullopt, std::nullopt},
      {R"(5)", std::nullopt, std::nullopt},
      {R"(null)", std::nullopt, std::nullopt},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.section);
    // Read from its text, as a result's sections are.
    const auto section = openrpc::json::from_json<openrpc::json::LazyValue>(c.section);
    EXPECT_EQ(views::integer(section, "k"), c.integer);
    EXPECT_EQ(views::number(section, "k"), c.number);
  }
}

TEST(ViewsTest, TextViewTakesOnlyStrings) {
  boost::json::value v = openrpc::json::parse(R"({"s":"doc-1","n":42,"e":""})");
  EXPECT_EQ(views::text(v, "s"), "doc-1");
  EXPECT_EQ(views::text(v, "e"), "");
  EXPECT_EQ(views::text(v, "n"), std::nullopt);
  EXPECT_EQ(views::text(v, "missing"), std::nullopt);
  EXPECT_EQ(views::text(openrpc::json::parse(R"(["s"])"), "s"), std::nullopt);
}

TEST(ViewsTest, NegativeZeroIsTheIntegerZeroAndANumberWithSign) {
  const auto v = openrpc::json::from_json<openrpc::json::LazyValue>(R"({"k":-0})");
  EXPECT_EQ(views::integer(v, "k"), 0);
  ASSERT_TRUE(views::number(v, "k"));
  EXPECT_TRUE(std::signbit(*views::number(v, "k")));
}

struct FixedCase {
  double value;
  int decimals;
  const char* text;
};

TEST(ViewsTest, FixedRoundsTheExactBinaryValue) {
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

TEST(ViewsTest, TheStoredValueOf12_345LiesAboveIt) {
  // The reason 12.345 rounds up: its nearest double is a little larger.
  char exact[64];
  std::snprintf(exact, sizeof exact, "%.30f", 12.345);
  EXPECT_STREQ(exact, "12.345000000000000639488462184090");
}

TEST(ViewsTest, FixedOfTheLargestDoubleIsWrittenInFull) {
  std::string text = fixed(1.7976931348623157e308, 4);
  EXPECT_EQ(text.size(), 309u + 5u);
  EXPECT_EQ(text.substr(0, 6), "179769");
  EXPECT_EQ(text.substr(text.size() - 5), ".0000");
}

TEST(ViewsTest, PaddedRightAlignsAndNeverCuts) {
  struct {
    std::int64_t v;
    int width;
    const char* text;
  } cases[] = {{1, 2, " 1"}, {9, 2, " 9"},  {10, 2, "10"},   {100, 2, "100"},
               {0, 2, " 0"}, {-1, 2, "-1"}, {-10, 2, "-10"}, {5, 1, "5"}};
  for (const auto& c : cases) {
    std::string out;
    views::append_padded(out, c.v, c.width);
    EXPECT_EQ(out, c.text);
  }
}

TEST(ViewsTest, IntegersInPlainDecimal) {
  for (auto [v, text] : {std::pair<std::int64_t, const char*>{0, "0"},
                         {-5, "-5"},
                         {1234567, "1234567"},
                         {INT64_MIN, "-9223372036854775808"},
                         {INT64_MAX, "9223372036854775807"}}) {
    std::string out;
    views::append_integer(out, v);
    EXPECT_EQ(out, text);
  }
}

TEST(ViewsTest, RankedLines) {
  struct {
    std::size_t rank;
    const char* hit;
    const char* line;
  } cases[] = {
      {4, R"({"id":"doc-7","score":0.5})", " 4. doc-7 (score: 0.5000)\n"},
      {1, R"({"id":"a","score":0.87654})", " 1. a (score: 0.8765)\n"},
      {10, R"({"id":"b","score":1})", "10. b (score: 1.0000)\n"},
      {100, R"({"id":"c","score":-0.25})", "100. c (score: -0.2500)\n"},
      {2, R"({"id":42,"score":0.5})", " 2. ? (score: 0.5000)\n"},
      {3, R"({"id":"d"})", " 3. d (score: 0.0000)\n"},
      {3, R"({"id":"d","score":"0.9"})", " 3. d (score: 0.0000)\n"},
      {5, R"("doc-1")", " 5. ? (score: 0.0000)\n"},
      {6, R"(null)", " 6. ? (score: 0.0000)\n"},
      {7, R"({"id":"","score":2.5e-5})", " 7.  (score: 0.0000)\n"},
      // Keys by their characters, the last of each counting, nested members not at all.
      {8, R"({"i\u0064":"esc","sc\u006fre":0.125})", " 8. esc (score: 0.1250)\n"},
      {8, R"({"id":"a","id":"b","score":1,"score":2})", " 8. b (score: 2.0000)\n"},
      {8, R"({"id":"a","score":1,"id":7,"score":"x"})", " 8. ? (score: 0.0000)\n"},
      {8, R"({"meta":{"id":"in","score":9},"id":"out","x":[{"score":3}]})",
       " 8. out (score: 0.0000)\n"},
      {8, R"({"ID":"a","idx":"b","id ":"c","Score":1,"scores":2})", " 8. ? (score: 0.0000)\n"},
      // Ids with escapes and beyond ASCII.
      {9, R"({"id":"a\"b\\c\u00e9\ud83d\ude00","score":0.5})",
       " 9. a\"b\\c\xC3\xA9\xF0\x9F\x98\x80 (score: 0.5000)\n"},
      {9, R"({"id":"é中😀","score":0.5})", " 9. é中😀 (score: 0.5000)\n"},
      // Whitespace anywhere.
      {11, "{ \"id\" :\n\"w\" ,\t\"score\"\r\n: 1e-1 }", "11. w (score: 0.1000)\n"},
      // Scores of every form of number.
      {12, R"({"id":"n","score":-0})", "12. n (score: -0.0000)\n"},
      {12, R"({"id":"n","score":-0.00004})", "12. n (score: -0.0000)\n"},
      {12, R"({"id":"n","score":0.00015})", "12. n (score: 0.0001)\n"},
      {12, R"({"id":"n","score":1E2})", "12. n (score: 100.0000)\n"},
      {12, R"({"id":"n","score":123456789012345678901234567890})",
       "12. n (score: 123456789012345677877719597056.0000)\n"},
      {12, R"({"id":"n","score":1e-400})", "12. n (score: 0.0000)\n"},
      {1000, R"({"id":"k","score":0.99995})", "1000. k (score: 1.0000)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hit);
    EXPECT_EQ(ranked_line(c.rank, c.hit), c.line);
  }
}

}  // namespace

// The integer formatter of the small fixed-point cases against the standard library's exact
// conversion, over random magnitudes, exact ties (multiples of powers of two) and tiny values.
// A rank counted up from any start shows what writing it anew shows.
TEST(ViewsTest, RanksCountedUpOneAtATime) {
  struct Case {
    std::size_t first;
    std::size_t count;
  };
  const Case cases[] = {{1, 120},   {95, 10},         {999, 3},
                        {99999, 3}, {1000000 - 2, 4}, {18446744073709551610ull, 5}};
  for (const Case& c : cases) {
    views::RankText rank(c.first);
    for (std::size_t r = c.first; r < c.first + c.count; ++r, rank.next()) {
      std::string fresh;
      views::append_padded(fresh, static_cast<std::int64_t>(r), 2);
      if (r > static_cast<std::size_t>(INT64_MAX)) fresh = std::to_string(r);
      EXPECT_EQ(rank.text(), fresh) << r;
    }
  }
  EXPECT_EQ(views::RankText(7).text(), " 7");
  views::RankText nine(9);
  nine.next();
  EXPECT_EQ(nine.text(), "10");
}

TEST(ViewsTest, FixedAgreesWithTheStandardConversion) {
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
        v = std::ldexp(static_cast<double>(ties(random)), -(k % 14));
        break;
      default:
        v = std::ldexp(unit(random), -(k % 1080));
    }
    if (k % 2) v = -v;
    const int decimals = 1 + k % 4;
    ASSERT_EQ(fixed(v, decimals), expected(v, decimals)) << v << " " << decimals;
  }
}
