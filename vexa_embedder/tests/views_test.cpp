/*
 * Checks how values are read out of JSON for the reports. The views integer, number and text look
 * up one key and give nothing when the section is no object or the value has the wrong type.
 * RankedHits walks the text of a list, and each successful call of next fills a RankedHit whose id
 * and score go to write_ranked_line. The expected lines are literals for single hits, and for a
 * long generated list they are built from a parsed tree of the same text.
 */
#include "../src/cli/commands/views.hpp"
#include "../src/cli/commands/number_format.hpp"

#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>

namespace views = vexa_cli::views;
namespace number_format = vexa_cli::number_format;

namespace {

// The ranked line of a hit (checked JSON text) at `rank`, as the reports write it: the hit read
// as the one element of a list.
std::string ranked_line(std::size_t rank, std::string_view hit) {
  std::string list = "[";
  list.append(hit).append("]");
  views::RankedHits hits(list);
  views::RankedHit shown;
  // next reports that the list had an element, not that the element was a proper hit: a bare
  // string or null also counts, and shows as "?" with a score of 0.0000.
  EXPECT_TRUE(hits.next(shown));
  // The buffer has to be sized from this hit's id before writing; the returned end pointer then
  // gives the real length.
  std::string line(shown.id.size() + number_format::kRankedLineExtra, '\0');
  line.resize(static_cast<std::size_t>(
      number_format::write_ranked_line(line.data(), number_format::RankText(rank), shown.id,
                                       shown.score) -
      line.data()));
  return line;
}
// An empty optional means that the view must find nothing, which differs from finding 0.
struct ViewCase {
  const char* section;  // JSON text of the section; the key looked up is "k"
  std::optional<std::int64_t> integer;
  std::optional<double> number;
};

TEST(ViewsTest, IntegerAndNumberViewsOfOneKey) {
  // The form of the number decides, not its value: 384.0 and 1e3 are whole but give no integer. A
  // match must be a direct member, so in {"k":{"k":1}} the inner 1 is not found.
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
  // An empty string is still a string: an optional without a value would not compare equal to "".
  EXPECT_EQ(views::text(v, "e"), "");
  EXPECT_EQ(views::text(v, "n"), std::nullopt);
  EXPECT_EQ(views::text(v, "missing"), std::nullopt);
  EXPECT_EQ(views::text(openrpc::json::parse(R"(["s"])"), "s"), std::nullopt);
}

TEST(ViewsTest, NegativeZeroIsTheIntegerZeroAndANumberWithSign) {
  const auto v = openrpc::json::from_json<openrpc::json::LazyValue>(R"({"k":-0})");
  EXPECT_EQ(views::integer(v, "k"), 0);
  // Stops the test here if there is no number, since the next line dereferences the optional.
  ASSERT_TRUE(views::number(v, "k"));
  // -0.0 == 0.0 holds, so comparing values, as the table of cases does, cannot show a lost sign.
  EXPECT_TRUE(std::signbit(*views::number(v, "k")));
}
// A last duplicate counts even if its type is wrong: "id":7 after "id":"a" shows "?", and
// "score":"x" after 1 shows 0.0000. An empty id is a string, so it stays empty and leaves two
// spaces. Rounding follows the nearest double: 0.00015 lies just below its decimal text and gives
// 0.0001, while 0.99995 lies above and carries to 1.0000.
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

// A long list, its strings of every length around the 64 bytes that the walk looks at together:
// each line shows what a tree of the same hit holds.
TEST(ViewsTest, RankedLinesOfALongListShowWhatATreeHolds) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> length(0, 90);
  std::uniform_int_distribution<int> pick(0, 9);
  const char* pieces[] = {"a", "b", "-", "\\\"", "\\\\", "\\u00e9", "\xC3\xA9", "\\n", "z", "7"};
  auto string_text = [&] {
    std::string out = "\"";
    // When n is not a multiple of 4 the piece is one of the first three plain characters; every
    // fourth may be any of the ten, including escapes and a two-byte character. Escapes thus fall
    // at varying offsets among longer plain stretches.
    for (int n = length(random); n > 0; --n) out += pieces[pick(random) % (n % 4 ? 3 : 10)];
    return out + "\"";
  };
  std::string list = "[";
  for (int k = 0; k < 400; ++k) {
    // Every seventh separator carries white space and a line break, so the walk also has to skip
    // those between elements.
    if (k) list += k % 7 ? "," : " ,\n ";
    std::string id = string_text();
    std::string text = string_text();
    // The point is always written, so the tree stores the score as a double; a plain 3 would be
    // stored as an integer and as_double below would throw.
    std::string score = std::to_string(pick(random)) + "." + std::to_string(random() % 100000000);
    switch (k % 4) {
      case 0:
        list += "{\"id\":" + id + ",\"score\":" + score + ",\"text\":" + text + "}";
        break;
      case 1:
        list += "{\"text\":" + text + ", \"score\" : " + score + ", \"id\":" + id + "}";
        break;
      case 2:
        // This hit has no score and must show 0.0000. Its nested "id" comes after the real one, so
        // a walk that ignored depth would take the wrong id.
        list += "{\"t\\u0065xt\":" + text + ",\"id\":" + id + ",\"meta\":{\"id\":" + text + "}}";
        break;
      default:
        // The id is a number, so the line must show "?", although id-like strings follow inside
        // the array.
        list += "{\"score\":" + score + ",\"id\":7,\"x\":[" + text + "," + id + "]}";
    }
  }
  list += "]";
  const boost::json::value tree = openrpc::json::parse(list);
  views::RankedHits hits(list);
  views::RankedHit hit;
  number_format::RankText rank(1);
  std::size_t k = 0;
  // k and the rank advance together with the walk, so element k of the tree is compared under rank
  // k + 1.
  for (; hits.next(hit); ++k, rank.next()) {
    // Guards the index below in case the walk yields more elements than the tree has.
    ASSERT_LT(k, tree.as_array().size());
    const boost::json::object& element = tree.as_array()[k].as_object();
    // if_contains gives a null pointer for an absent key, which the expected text turns into "?"
    // or a score of 0.0.
    const boost::json::value* id = element.if_contains("id");
    const boost::json::value* score = element.if_contains("score");
    std::string expected(rank.text());
    expected += ". ";
    expected += id && id->is_string() ? std::string(id->as_string()) : "?";
    expected += " (score: ";
    number_format::append_fixed(expected, score ? score->as_double() : 0.0, 4);
    expected += ")\n";
    std::string line(hit.id.size() + number_format::kRankedLineExtra, '\0');
    line.resize(static_cast<std::size_t>(
        number_format::write_ranked_line(line.data(), rank, hit.id, hit.score) - line.data()));
    ASSERT_EQ(line, expected) << k;
  }
  // Without this count, a walk that ended early would pass, since the loop compares just the hits
  // it was given.
  EXPECT_EQ(k, 400u);
}

}  // namespace
