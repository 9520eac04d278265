#pragma once
// Reading numbers and texts out of the free-form JSON values of service results. A value of the
// wrong kind gives no value, and the report shows its fallback instead. The values are read
// straight from their checked text.

#include <openrpc/json/element_walk.hpp>
#include <openrpc/json/lazy_value.hpp>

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

// What the ranked line (number_format.hpp) of a hit or rerank element (checked JSON text) shows:
// its "id" when a string, else "?"; the text of its "score" when a number, else empty (shown as
// 0).
struct RankedHit {
  std::string_view id;
  std::string_view score;
};

// The ranked hits of a list (a checked JSON array) in order, in one walk over its text.
class RankedHits {
 public:
  explicit RankedHits(std::string_view list) : walk_(list, "id", "score", "?") {}
  // The next element's id and score (the id valid until the next call), or false past the last.
  bool next(RankedHit& hit) {
    openrpc::json::checked::ElementMembers element;
    if (!walk_.next(element)) return false;
    hit = {element.text, element.number};
    return true;
  }

 private:
  openrpc::json::checked::ElementWalk walk_;
};

}  // namespace vexa_cli::views
