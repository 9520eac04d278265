// The compact JSON of write_compact_json: white space outside strings goes, wherever the text's
// escapes, quotes and spaces fall against the 64-byte steps of the scan.

#include "../src/main/printer.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

namespace vexa_cli {
namespace {

std::string compact(const std::string& text) {
  std::FILE* file = std::tmpfile();
  {
    Output out(::fileno(file));
    write_compact_json(text, out);
  }
  std::string written(static_cast<std::size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  EXPECT_EQ(std::fread(written.data(), 1, written.size(), file), written.size());
  std::fclose(file);
  return written;
}

TEST(CompactJson, WhiteSpaceGoesOnlyOutsideStrings) {
  EXPECT_EQ(compact(" {\n\t\"a b\" :\r [ 1 , -2.50E+3 , \"\\\" \\\\\" ] } "),
            "{\"a b\":[1,-2.50E+3,\"\\\" \\\\\"]}");
  EXPECT_EQ(compact("\"\""), "\"\"");
  EXPECT_EQ(compact("[ ]"), "[]");
}

TEST(CompactJson, StringsAtEveryPlaceOfTheScan) {
  // Strings with spaces inside, with or without escapes, that start, hold white space and end
  // at every offset across a few steps of 64 bytes, with white space around them.
  for (const std::string escapes : {"", "\\\" \\\\"}) {
    for (std::size_t k = 0; k < 140; ++k) {
      SCOPED_TRACE(std::to_string(k) + " " + escapes);
      const std::string inside =
          std::string(k, 'a') + "  " + escapes + std::string(k % 5, ' ') + "\xC3\xA9";
      const std::string text = std::string(k % 7, ' ') + "[\"" + inside + "\" ,\n\"" + inside +
                               "\"" + std::string(k, ' ') + "]";
      EXPECT_EQ(compact(text), "[\"" + inside + "\",\"" + inside + "\"]");
    }
  }
}

}  // namespace
}  // namespace vexa_cli
