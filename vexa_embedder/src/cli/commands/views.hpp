#pragma once
// Reading numbers and texts out of the free-form JSON values of service results, and the small
// text formats the reports share. A value of the wrong kind gives no value, and the report
// shows its fallback instead. The values are read straight from their checked text.

#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/writer.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa_cli::views {

using openrpc::json::LazyValue;

// The text of the member `key` of the value `section` (checked JSON text), or none when it is not
// an object or lacks the key.
std::optional<std::string_view> member(std::string_view section, std::string_view key);

// Integer view: a number written without fraction or exponent that fits a signed 64-bit integer
// (-0 gives 0). Fractions, exponents, integers above 2^63-1 and non-numbers give no value.
std::optional<std::int64_t> integer(std::optional<std::string_view> v);
// Number view: any JSON number, as a double.
std::optional<double> number(std::optional<std::string_view> v);
// A JSON string's characters.
std::optional<std::string> text(std::optional<std::string_view> v);

inline std::optional<std::int64_t> integer(std::string_view section, std::string_view key) {
  return integer(member(section, key));
}
inline std::optional<double> number(std::string_view section, std::string_view key) {
  return number(member(section, key));
}
inline std::optional<std::string> text(std::string_view section, std::string_view key) {
  return text(member(section, key));
}
inline std::optional<std::int64_t> integer(const LazyValue& section, std::string_view key) {
  return integer(section.text(), key);
}
inline std::optional<double> number(const LazyValue& section, std::string_view key) {
  return number(section.text(), key);
}
inline std::optional<std::string> text(const LazyValue& section, std::string_view key) {
  return text(section.text(), key);
}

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

 private:
  static constexpr std::size_t kChars = 22;  // 20 digits at most, and room to carry
  std::array<char, kChars> chars_;
  std::size_t first_;  // where the digits begin
};
// Writes one line of a ranked list, "{rank:>2}. {id} (score: {score:.4})\n", at `p`, which has
// room for id.size() + kRankedLineExtra bytes, and returns its end.
char* write_ranked_line(char* p, const RankText& rank, std::string_view id, double score);

// What the ranked line of a hit or rerank element (checked JSON text) shows: its "id" when a
// string, else "?"; the number view of its "score", else 0. An id with escapes is undone into
// `scratch`.
struct RankedHit {
  std::string_view id;
  double score;
};
RankedHit ranked_hit(std::string_view hit, std::string& scratch);

// The ranked hits of a list (a checked JSON array) in order, in one walk over its text.
class RankedHits {
 public:
  explicit RankedHits(std::string_view list);
  // The next element's id and score (the id valid until the next call), or false past the last.
  bool next(RankedHit& hit);

 private:
  const char* p_;  // the next element, or the list's closing bracket
  const char* first_;
  const char* last_;
  std::string scratch_;
};

}  // namespace vexa_cli::views
