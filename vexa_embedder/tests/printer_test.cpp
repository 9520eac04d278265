// The compact JSON of write_compact_json: white space outside strings goes, wherever the text's
// escapes, quotes and spaces fall against the 16-byte steps of the scan.

#include <vexa_embedder/main/printer.hpp>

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

TEST(CompactJson, EscapesAtEveryPlaceOfTheScan) {
  // A string with an escaped quote and an escaped backslash at offset `k`, white space around
  // it, for every offset within a few steps of 16 bytes.
  for (std::size_t k = 0; k < 48; ++k) {
    SCOPED_TRACE(k);
    const std::string inside = std::string(k, 'a') + "\\\" \\\\" + std::string(k % 5, ' ');
    const std::string text = std::string(k % 7, ' ') + "[\"" + inside + "\" , \"" + inside + "\"" +
                             std::string(k, ' ') + "]";
    EXPECT_EQ(compact(text), "[\"" + inside + "\",\"" + inside + "\"]");
  }
}

}  // namespace
}  // namespace vexa_cli
