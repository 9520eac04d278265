#pragma once
// The number formats the reports share: plain and right-aligned integers, fixed point rounded
// from the exact binary value, and the lines of a ranked list, written straight into the
// report's buffer.

#include <openrpc/json/writer.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vexa_cli::number_format {

// Appends `v` in plain decimal: the JSON writer's integer form.
inline void append_integer(std::string& out, std::int64_t v) {
  openrpc::json::write_i64(out, v);
}
// Appends `v` in fixed point with `decimals` (at most 20) digits after the point, rounded (half to
// even) from its exact binary value: 12.345 gives 12.35 with 2 decimals, 0.125 gives 0.12.
void append_fixed(std::string& out, double v, int decimals);
// Appends `v` right-aligned in a field of `width` characters (wider numbers in full).
void append_padded(std::string& out, std::int64_t v, int width);

// The most bytes a ranked line takes besides its id: a rank of 20 digits, a score of 315 (the
// largest double in full) and the words around them.
inline constexpr std::size_t kRankedLineExtra = 20 + 2 + 9 + 315 + 2;
// The rank of a ranked line as it is shown, counted up one at a time: cheaper than writing
// each rank of a long list anew.
class RankText {
 public:
  explicit RankText(std::size_t rank);
  // Right-aligned in two characters (wider ranks in full).
  std::string_view text() const {
    const std::size_t start = std::min(first_, kChars - 2);
    return {chars_.data() + start, kChars - start};
  }
  void next();
  // Writes the rank and the ". " after it at `p`, which has room for 24 bytes, and returns their
  // end: one copy of a fixed size.
  char* write_with_dot(char* p) const {
    const std::size_t start = std::min(first_, kChars - 2);
    std::memcpy(p, chars_.data() + start, kCopied);
    return p + (kChars + 2 - start);
  }

 private:
  static constexpr std::size_t kChars = 22;  // 20 digits at most, and room to carry
  static constexpr std::size_t kCopied = 24;
  // The digits, right-aligned in the first kChars, then ". ", then room for a copy of kCopied
  // bytes from the first digit shown.
  std::array<char, kChars + kCopied> chars_;
  std::size_t first_;  // where the digits begin
};
// Writes one line of a ranked list, "{rank:>2}. {id} (score: {score:.4})\n", at `p`, which has
// room for id.size() + kRankedLineExtra bytes, and returns its end. `score` is the text of a
// checked JSON number, shown as its nearest double is; an empty text shows 0.
char* write_ranked_line(char* p, const RankText& rank, std::string_view id, std::string_view score);

}  // namespace vexa_cli::number_format
