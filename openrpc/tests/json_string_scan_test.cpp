// The scan over a text's strings that keeps the bits of 64 bytes at a time: wherever a scan
// starts, and however the stops fall around the windows, it must find what the plain scan finds,
// and the quick check that uses it must come to the exact reading's verdict.

#include <openrpc/json/quick_check.hpp>
#include "../src/json/strings.hpp"
#include "json_test_help.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace json = openrpc::json;

namespace {

// The first quote or backslash from p, or `end`: what a scan of checked text stops at.
const char* first_quote_or_backslash(const char* p, const char* end) {
  while (p < end && *p != '"' && *p != '\\') ++p;
  return p;
}

// Texts of plain bytes with a stop byte of every kind here and there, some long runs without any.
std::string random_text(std::mt19937& random, std::size_t size) {
  const char stops[] = {'"', '\\', '\x01', '\x1f', '\x80', '\xff'};
  std::string text(size, 'a');
  std::uniform_int_distribution<int> gap(0, 1 + static_cast<int>(size % 150));
  std::uniform_int_distribution<int> kind(0, sizeof stops - 1);
  for (std::size_t at = static_cast<std::size_t>(gap(random)); at < size;
       at += 1 + static_cast<std::size_t>(gap(random))) {
    text[at] = stops[kind(random)];
  }
  return text;
}

TEST(StringScanTest, FindsWhatThePlainScanFinds) {
  std::mt19937 random(7);
  for (std::size_t size : {0u, 1u, 15u, 63u, 64u, 65u, 127u, 128u, 200u, 1000u, 5000u}) {
    const std::string text = random_text(random, size);
    const char* const end = text.data() + text.size();
    // One scan for the whole text, as the quick check and the ranked lines use it: from each
    // stop onwards, and from places the scan did not come to.
    json::StringScan<false> sound_or_not;
    json::StringScan<true> checked;
    for (const char* p = text.data(); p <= end; ++p) {
      ASSERT_EQ(sound_or_not.skip(p, end), json::skip_plain(p, end))
          << size << " " << p - text.data();
      ASSERT_EQ(checked.skip(p, end), first_quote_or_backslash(p, end))
          << size << " " << p - text.data();
    }
    // Going back to an earlier place uses a window of its own.
    json::StringScan<false> back;
    for (const char* p = end; p-- > text.data();) {
      ASSERT_EQ(back.skip(p, end), json::skip_plain(p, end)) << size << " " << p - text.data();
    }
  }
}

// A long string with one escape, one character beyond ASCII or one fault at each place, around
// and across the 64-byte windows: sound texts are found sound, whole and in pieces, and faults
// are left to the exact reading.
TEST(StringScanTest, TheQuickCheckAcrossWindows) {
  struct Insert {
    const char* bytes;
    bool sound;     // what the quick check finds
    bool accepted;  // what the exact reading finds
  };
  const Insert inserts[] = {
      {"\\n", true, true},
      {"\\\"", true, true},
      {"\\u00e9", true, true},
      {"\xC3\xA9", true, true},
      {"\xF0\x9F\x98\x80", true, true},
      {"\x01", false, false},
      {"\\x", false, false},
      {"\xC3", false, false},
      {"\xED\xA0\x80", false, false},
      {"\\ud83d\\ude00", true, true},
      // A lone surrogate is left to the exact reading, which refuses it.
      {"\\ud83d", false, false},
      {"\\ude00\\ud83d", false, false},
  };
  for (const Insert& insert : inserts) {
    for (std::size_t at = 0; at < 140; ++at) {
      const std::string text = R"([{"id":"a","text":")" + std::string(at, 'x') + insert.bytes +
                               std::string(150 - at, 'y') + R"("},"z"])";
      SCOPED_TRACE(text);
      ASSERT_EQ(json::check_text(text).sound, insert.sound);
      ASSERT_EQ(json_test::tree_outcome(text) == "accepted", insert.accepted);
      json::QuickCheck check = json::QuickCheck::whole_text();
      for (std::size_t end = 37; end < text.size(); end += 37)
        check.run(text.substr(0, end), false);
      check.run(text, true);
      ASSERT_EQ(std::move(check).result().sound, insert.sound);
    }
  }
}

}  // namespace
