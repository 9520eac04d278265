/*
 * Runs the UTF-8 functions on hand-written byte sequences and compares the exact results.
 * check_utf8 is read through verdict, which turns its fault into text, so one string comparison
 * covers the kind of fault, its length and its index. to_utf8_lossy is compared as whole strings
 * and decode_utf8 field by field. All are held to one rule: a fault covers the longest run of
 * bytes that could still begin a valid sequence, or one byte where there is no such run.
 */
#include <openrpc/json/utf8.hpp>

#include <gtest/gtest.h>

namespace json = openrpc::json;

namespace {

std::string verdict(std::string_view bytes) {
  auto fault = json::check_utf8(bytes);
  return fault ? json::describe(*fault) : "valid";
}

// The length in a message is the part that was still possible. E2 82 can begin a three-byte
// sequence, so before an x the fault is 2 bytes; E0 cannot be followed by 80, so there it is 1.
// The same E2 82 at the very end of the input is incomplete instead of invalid.
TEST(Utf8, FaultsCountMaximalSubparts) {
  struct Case {
    std::string bytes;
    const char* verdict;
  };
  const Case cases[] = {
      {"plain ascii text", "valid"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "valid"},
      {"ab\x80", "invalid utf-8 sequence of 1 bytes from index 2"},
      {"\xC0\xAF", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"a\xE0\x80\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"a\xED\xA0\x80", "invalid utf-8 sequence of 1 bytes from index 1"},
      {"\xE2\x82x", "invalid utf-8 sequence of 2 bytes from index 0"},
      {"\xF0\x9F\x98x", "invalid utf-8 sequence of 3 bytes from index 0"},
      {"\xF5\x80\x80\x80", "invalid utf-8 sequence of 1 bytes from index 0"},
      {"abc\xE2\x82", "incomplete utf-8 byte sequence from index 3"},
      {"abcdefghijk\xF0\x9F\x98", "incomplete utf-8 byte sequence from index 11"},
      {"abcdefghijklmnop\xFF", "invalid utf-8 sequence of 1 bytes from index 16"},
  };
  for (const auto& c : cases) EXPECT_EQ(verdict(c.bytes), c.verdict) << c.bytes;
}

// ASCII is skipped many bytes at a time; a fault is found at its own index wherever it stands,
// and a valid sequence anywhere in a long run passes.
TEST(Utf8, FaultsInLongAsciiRunsKeepTheirIndex) {
  for (std::size_t at = 0; at <= 70; ++at) {
    // The bytes around the sequence add up to 70 on each pass, so only its position moves. The
    // truncated case leaves out the tail, since a following b would make it invalid instead of
    // incomplete.
    const std::string before(at, 'a');
    const std::string after(70 - at, 'b');
    EXPECT_EQ(verdict(before + "\xFF" + after),
              "invalid utf-8 sequence of 1 bytes from index " + std::to_string(at));
    EXPECT_EQ(verdict(before + "\xC3\xA9" + after), "valid") << at;
    EXPECT_EQ(verdict(before + "\xE2\x82"),
              "incomplete utf-8 byte sequence from index " + std::to_string(at));
  }
}

TEST(Utf8, LossyConversionReplacesEachMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(json::to_utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
  // The literal is split because b is a hex digit and would be read as part of the \xFF escape.
  EXPECT_EQ(json::to_utf8_lossy("a\xFF"
                                "b"),
            "a" + fffd + "b");
  EXPECT_EQ(json::to_utf8_lossy("\xF0\x9F\x98x"), fffd + "x");
  // 80 cannot follow E0, and a continuation byte on its own is a fault too, so three bytes give
  // three replacements.
  EXPECT_EQ(json::to_utf8_lossy("\xE0\x80\x80"), fffd + fffd + fffd);
  EXPECT_EQ(json::to_utf8_lossy("end\xE2\x82"), "end" + fffd);
}

}  // namespace

namespace {

TEST(Utf8, DecodeGivesTheScalarValueAndItsLength) {
  struct Case {
    std::string bytes;
    std::size_t at;
    char32_t value;
    std::size_t length;
    bool valid;
    // Set only where the input ends inside a sequence that was possible so far: F0 9F 98 is
    // truncated, while the same bytes before an x are only invalid. Both have length 3 and value
    // 0.
    bool truncated;
  };
  const Case cases[] = {
      {"a", 0, U'a', 1, true, false},
      {"x\xC3\xA9", 1, U'\u00E9', 2, true, false},
      {"\xE2\x80\xA8", 0, U'\u2028', 3, true, false},
      {"\xF0\x9F\x98\x80", 0, U'\U0001F600', 4, true, false},
      {"\xF4\x8F\xBF\xBF", 0, U'\U0010FFFF', 4, true, false},
      {"\xC0\xAF", 0, 0, 1, false, false},
      {"\xED\xA0\x80", 0, 0, 1, false, false},
      {"\xE2\x82x", 0, 0, 2, false, false},
      {"\xF0\x9F\x98x", 0, 0, 3, false, false},
      {"\xF0\x9F\x98", 0, 0, 3, false, true},
      {"\x80", 0, 0, 1, false, false},
  };
  for (const auto& c : cases) {
    const json::Utf8Step step = json::decode_utf8(c.bytes, c.at);
    EXPECT_EQ(step.value, c.value) << c.bytes;
    EXPECT_EQ(step.length, c.length) << c.bytes;
    EXPECT_EQ(step.valid, c.valid) << c.bytes;
    EXPECT_EQ(step.truncated, c.truncated) << c.bytes;
  }
}

}  // namespace
