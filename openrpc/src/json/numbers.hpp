#pragma once
// JSON numbers: the double a number's text stands for, the run of plain numbers that long arrays
// (embeddings) are checked by, and the quick check's reading of one number. The exact reading of
// a number is Reader::parse_number and Reader::skip_number (numbers.cpp).

#include <openrpc/json/checked.hpp>

#include "../simd/number_run.hpp"
#include "characters.hpp"

#include <string_view>

namespace openrpc::json {

// The run of plain numbers of a long array, in the fastest form at hand (number_run.hpp).
using simd::skip_number_run;

// A run of digits, sixteen bytes at a time (the last few one by one).
[[gnu::always_inline]] inline const char* quick_digits(const char* p, const char* end) {
  while (end - p >= 16) {
    if (const unsigned other = simd::non_digits(p)) return p + __builtin_ctz(other);
    p += 16;
  }
  while (p < end && is_digit(*p)) ++p;
  return p;
}

// A number of the grammar of skip_number whose value stays below 10^309, so that it cannot
// reach the largest double (the exact check converts the others).
[[gnu::always_inline]] inline const char* quick_number(const char* p, const char* end) {
  if (*p == '-') ++p;
  if (p >= end || !is_digit(*p)) return nullptr;
  long magnitude = 0;
  if (*p == '0') {
    ++p;
    if (p < end && is_digit(*p)) return nullptr;
  } else {
    const char* first = p;
    p = quick_digits(p, end);
    magnitude = p - first;
  }
  if (p < end && *p == '.') {
    const char* first = ++p;
    p = quick_digits(p, end);
    if (p == first) return nullptr;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    const char* first = p;
    p = quick_digits(p, end);
    if (p == first || p - first > 3) return nullptr;
    long exponent = 0;
    for (const char* d = first; d < p; ++d) exponent = exponent * 10 + (*d - '0');
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude <= 308 ? p : nullptr;
}

}  // namespace openrpc::json
