// The quick check of a whole text, as it runs while a body arrives: fed piece by piece, it must
// come to what checking the whole text at once comes to, and accept only what the exact reading
// accepts.

#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/reader.hpp>
#include "json_test_help.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace json = openrpc::json;
using Outcome = json::QuickCheck::Outcome;

namespace {

// The text checked in pieces of `size` bytes (the last one shorter), each run seeing all the
// text so far, and then once more with nothing new and `final`.
json::CheckedText in_pieces(std::string_view text, std::size_t size) {
  json::QuickCheck check = json::QuickCheck::whole_text();
  for (std::size_t end = size; end < text.size() + size; end += size) {
    if (check.run(text.substr(0, std::min(end, text.size())), false) == Outcome::GaveUp) break;
  }
  check.run(text, true);
  return std::move(check).result();
}

// The same with the text cut once at `at`.
json::CheckedText in_two(std::string_view text, std::size_t at) {
  json::QuickCheck check = json::QuickCheck::whole_text();
  check.run(text.substr(0, at), false);
  check.run(text, true);
  return std::move(check).result();
}

const std::vector<std::string> kSound = {
    R"({"jsonrpc":"2.0","id":1,"result":{"hits":[{"id":"a","score":0.5}],"namespace":"n"}})",
    " \n\t[1, -0, 0.25, -1.5e-7, 1E+2, 12345678901234567890, true, false, null] \r\n",
    R"(["a\"b\\c\/\b\f\n\r\t\u00e9\u20AC", "é中😀", "", {}, [], [[]], {"":{}}])",
    R"({"\ud83d\ude00":"\uD83D\uDE00\udbff\udfff\ud800\udc00"})",
    R"({"values":[0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.0,1.1,1.2,1.3,1.4,1.5,1.6,1.7,1.8]})",
    "\"just a string\"",
    "0",
    "-12.5e3",
    "true",
};

// Each is a fault, or a form the quick check leaves to the exact reading (a surrogate that is not
// in a high-low pair, which the exact reading refuses or, where only syntax counts, takes; a
// number that may leave the range of a double).
const std::vector<std::string> kLeftToTheExactReading = {
    R"({"a":1,})",
    R"([1 2])",
    "[01]",
    R"({"a" 1})",
    "[1,]",
    "[tru]",
    "[nul]",
    "\"\x01\"",
    "\"\xff\"",
    "\"\xe2\x82\"",
    R"("\x")",
    R"("\u12G4")",
    R"("\ud83d")",
    R"("\ude00")",
    R"("\ude00\ud83d")",
    R"("\ud83d\ud83d")",
    R"("\ud83d\u0041")",
    R"("\ud83dx\ude00")",
    R"("\ud83d\n")",
    R"("\ud83d\udeG0")",
    "[1e400]",
    "[1.]",
    "[-]",
    "{\"a\":1}}",
    "[1] 2",
    "",
    "   ",
};

TEST(QuickCheckTest, PiecesComeToWhatTheWholeTextComesTo) {
  for (const std::string& text : kSound) {
    SCOPED_TRACE(text);
    EXPECT_EQ(json_test::tree_outcome(text), "accepted");
    EXPECT_TRUE(json::check_text(text).sound);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      ASSERT_TRUE(in_two(text, at).sound) << "cut at " << at;
    }
    EXPECT_TRUE(in_pieces(text, 1).sound);
    EXPECT_TRUE(in_pieces(text, 3).sound);
  }
  for (const std::string& text : kLeftToTheExactReading) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(json::check_text(text).sound);
    for (std::size_t at = 0; at <= text.size(); ++at) {
      ASSERT_FALSE(in_two(text, at).sound) << "cut at " << at;
    }
    EXPECT_FALSE(in_pieces(text, 1).sound);
  }
}

TEST(QuickCheckTest, TheDepthLimitIsTheReadersOwn) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  EXPECT_TRUE(json::check_text(nested(json::kMaxDepth)).sound);
  EXPECT_EQ(json_test::tree_outcome(nested(json::kMaxDepth)), "accepted");
  EXPECT_FALSE(json::check_text(nested(json::kMaxDepth + 1)).sound);
  EXPECT_NE(json_test::tree_outcome(nested(json::kMaxDepth + 1)), "accepted");
}

// A long string and a long number, cut at every piece: the string is taken up where it was left,
// the number read again, and both come whole.
TEST(QuickCheckTest, LongTokensAcrossPieces) {
  const std::string text = R"({"text":")" + std::string(100'000, 'x') + "\\u00e9" +
                           std::string(50'000, 'y') + R"(","n":0.)" + std::string(3000, '7') + "}";
  EXPECT_TRUE(in_pieces(text, 4096).sound);
  EXPECT_TRUE(in_pieces(text, 7).sound);
}

// The noted end of the container that starts at `start`, or 0 when it was not noted.
std::size_t noted_end(const json::CheckedText& checked, std::size_t start) {
  for (const json::CheckedText::Span& span : checked.long_containers) {
    if (span.start == start) return span.end;
  }
  return 0;
}

// Long containers are noted with their ends, so that reading the checked text steps over them.
TEST(QuickCheckTest, LongContainersAreNoted) {
  std::string text = R"({"result":{"hits":[)";
  for (int i = 0; i < 1000; ++i) text.append(i ? "," : "").append(R"({"id":"d"})");
  text += R"(],"x":[1]}})";
  for (std::size_t size : {text.size(), std::size_t{100}}) {
    const json::CheckedText checked = in_pieces(text, size);
    ASSERT_TRUE(checked.sound);
    const std::size_t hits_start = text.find('[');
    EXPECT_EQ(noted_end(checked, hits_start), text.find(']') + 1);
    EXPECT_EQ(noted_end(checked, 0), text.size());
    EXPECT_EQ(noted_end(checked, text.find(R"([1])")), 0u);  // short: not noted
  }
  // Read trusting the check, the text gives what it gives unchecked.
  const json::CheckedText checked = json::check_text(text);
  json::Reader reader(text);
  reader.trust(checked);
  reader.skip_value();
  reader.expect_end();
  EXPECT_EQ(reader.offset(), text.size());
}

}  // namespace
