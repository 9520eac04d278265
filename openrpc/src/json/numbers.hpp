#pragma once
// JSON numbers: the double a number's text stands for, the run of plain numbers that long arrays
// (embeddings) are checked by, and the quick check's reading of one number. The exact reading of
// a number is Reader::parse_number and Reader::skip_number (numbers.cpp).

#include <openrpc/json/checked.hpp>

#include "characters.hpp"

#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace openrpc::json {

// `p` points at a ',' that follows a number inside an array. Returns the position of a ',' at
// or after `p` such that every byte between is part of ",number" items, each number of the
// form -?(0|[1-9][0-9]*)(.[0-9]+)? and shorter than 64 bytes (so below 10^309); `p` itself
// where the next 64 bytes hold anything else (an exponent, white space, the closing bracket)
// or the text has no more than 64 bytes left. Only where the processor has AVX2: elsewhere it
// always returns `p`, and the numbers are read one by one.
const char* skip_number_run(const char* p, const char* end);

// A run of digits.
[[gnu::always_inline]] inline const char* quick_digits(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen at a time: b is a digit when b - '0', taken unsigned, is below 10.
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i ten = _mm_set1_epi8(static_cast<char>(0x80 + 10));
  while (end - p >= 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i digit = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(w, zero), flip), ten);
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(digit)) & 0xFFFFu;
    if (other != 0) return p + __builtin_ctz(other);
    p += 16;
  }
#endif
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
