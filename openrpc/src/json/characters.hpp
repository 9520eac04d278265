#pragma once
// The character classes of JSON text that every part of the reader tests.

#include <cstdint>

namespace openrpc::json {

// JSON's four white-space bytes; ' ' is the highest of them.
inline constexpr unsigned char kHighestSpace = ' ';

// Whether c is white space in JSON text, as one test of a bit.
[[gnu::always_inline]] inline bool is_ws(char c) {
  constexpr std::uint64_t kSpaces =
      (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
  const auto b = static_cast<unsigned char>(c);
  return b <= kHighestSpace && ((kSpaces >> b) & 1);
}

// is_ws for a byte outside the strings of checked text, where no byte below the highest space
// is anything but white space (and none is above 0x7f): the first half of its test suffices.
[[gnu::always_inline]] inline bool is_checked_ws(char c) {
  return static_cast<unsigned char>(c) <= kHighestSpace;
}

[[gnu::always_inline]] inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit, or -1.
inline int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace openrpc::json
