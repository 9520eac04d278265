#pragma once
// Signed 64-bit decimal integers as the command line takes them: an optional '+' or '-' and
// decimal digits, nothing else (no spaces, no 0x, no octal), the whole int64 range and no more.
// Usable at compile time, so that the grammar's default texts are checked against the fields.

#include <cstdint>
#include <string_view>
#include <variant>

namespace vexa_cli {

namespace decimal_int_fault {
inline constexpr std::string_view kEmpty = "cannot parse integer from empty string";
inline constexpr std::string_view kInvalidDigit = "invalid digit found in string";
inline constexpr std::string_view kTooLarge = "number too large to fit in target type";
inline constexpr std::string_view kTooSmall = "number too small to fit in target type";
}  // namespace decimal_int_fault

// The value, or the reason it is not one ("invalid digit found in string", ...).
constexpr std::variant<std::int64_t, std::string_view> parse_decimal_i64(std::string_view text) {
  using namespace decimal_int_fault;
  if (text.empty()) return kEmpty;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
    if (text.empty()) return kInvalidDigit;
  }
  // Digits are taken left to right and the first fault met decides, so an overlong number with
  // a stray letter after the overflow point reports the overflow.
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kInvalidDigit;
    const int digit = c - '0';
    if (__builtin_mul_overflow(value, 10, &value)) return negative ? kTooSmall : kTooLarge;
    const bool overflow = negative ? __builtin_sub_overflow(value, digit, &value)
                                   : __builtin_add_overflow(value, digit, &value);
    if (overflow) return negative ? kTooSmall : kTooLarge;
  }
  return value;
}

}  // namespace vexa_cli
