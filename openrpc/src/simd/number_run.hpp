#pragma once
// The run of plain numbers that the long arrays of an embedding are checked by, 64 bytes at a
// time: the classes of the 64 bytes as masks, in the form of forms.hpp or in AVX2, and one
// check of the items on those masks.

#include "masks.hpp"

#include <cstdint>

namespace openrpc::simd {

// Bit i of each mask stands for byte i of the 64.
struct NumberClasses {
  std::uint64_t digit, comma, minus, point, zero;
};

// The classes of the 64 bytes from p, in the form F.
template <class F = Form>
struct LaneClasses {
  [[gnu::always_inline]] static NumberClasses of(const char* p) {
    NumberClasses c{};
    for (int i = 0; i < 64; i += 16) {
      const auto at = [i](unsigned mask) { return std::uint64_t{mask} << i; };
      c.digit |= at(~non_digits<F>(p + i) & 0xFFFFu);
      c.comma |= at(equal_bytes<F>(p + i, ','));
      c.minus |= at(equal_bytes<F>(p + i, '-'));
      c.point |= at(equal_bytes<F>(p + i, '.'));
      c.zero |= at(equal_bytes<F>(p + i, '0'));
    }
    return c;
  }
};

// The bytes that the 64 of `c`, which follow a ',', open with: up to and with the last ',' of
// them, when every item before it is a number of the form -?(0|[1-9][0-9]*)(.[0-9]+)?; 0 when
// they hold anything else or no ','.
[[gnu::always_inline]] inline int sound_items(const NumberClasses& c) {
  if (c.comma == 0) return 0;
  const int last = 63 - __builtin_clzll(c.comma);
  const std::uint64_t inside = (std::uint64_t{1} << last) - 1;
  const std::uint64_t ends = inside | (std::uint64_t{1} << last);
  // The first byte of each item, up to the last ',' (an item that would start there is empty).
  const std::uint64_t starts = ((c.comma << 1) | 1) & ends;
  const std::uint64_t first_digits = (starts & c.digit) | ((starts & c.minus) << 1);
  // The byte just past the digits that follow each point (the carry runs through them).
  const std::uint64_t after_fraction = (c.digit + (c.point << 1)) & ~c.digit;
  const std::uint64_t faults =
      (~(c.digit | c.comma | c.minus | c.point) & inside) |  // any other byte
      (starts & ~(c.digit | c.minus)) |         // an empty item, or one opening with '.'
      (c.minus & inside & ~starts) |            // a '-' inside an item
      (((c.minus & starts) << 1) & ~c.digit) |  // a '-' without a digit after it
      (((first_digits & c.zero) << 1) & c.digit & inside) |  // a leading zero
      (c.point & inside & ~(c.digit << 1)) |                 // a '.' without a digit before it
      (((c.point & inside) << 1) & ~c.digit) |               // or after it
      (after_fraction & ends & ~c.comma);                    // more than the fraction's digits
  return faults != 0 ? 0 : 1 + last;
}

// `p` points at a ',' that follows a number inside an array. Returns the position of a ',' at
// or after `p` such that every byte between is part of ",number" items, each number of the
// form above and shorter than 64 bytes (so below 10^309); `p` itself where the next 64 bytes
// hold anything else (an exponent, white space, the closing bracket) or the text has no more
// than 64 bytes left. `Classes::of` gives the classes of 64 bytes.
template <class Classes = LaneClasses<>>
[[gnu::always_inline]] inline const char* number_run(const char* p, const char* end) {
  while (end - p > 64) {
    const int step = sound_items(Classes::of(p + 1));
    if (step == 0) break;
    p += step;
  }
  return p;
}

// number_run in the fastest form at hand: AVX2 where the build has it and the processor turns
// out to (asked the first time a run comes), the chosen form otherwise.
const char* skip_number_run(const char* p, const char* end);

// The AVX2 number_run, or null where the build or the processor has none (for the tests that
// compare the forms).
using NumberRun = const char* (*)(const char*, const char*);
NumberRun avx2_number_run();

}  // namespace openrpc::simd
