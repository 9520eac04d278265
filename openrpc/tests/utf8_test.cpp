#include "json/utf8.hpp"

#include <gtest/gtest.h>

namespace json = openrpc::json;

namespace {

std::string verdict(std::string_view bytes) {
  auto fault = json::check_utf8(bytes);
  return fault ? json::describe(*fault) : "valid";
}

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

TEST(Utf8, LossyConversionReplacesEachMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(json::to_utf8_lossy("ok \xC3\xA9"), "ok \xC3\xA9");
  EXPECT_EQ(json::to_utf8_lossy("a\xFF"
                                "b"),
            "a" + fffd + "b");
  EXPECT_EQ(json::to_utf8_lossy("\xF0\x9F\x98x"), fffd + "x");
  EXPECT_EQ(json::to_utf8_lossy("\xE0\x80\x80"), fffd + fffd + fffd);
  EXPECT_EQ(json::to_utf8_lossy("end\xE2\x82"), "end" + fffd);
}

}  // namespace
