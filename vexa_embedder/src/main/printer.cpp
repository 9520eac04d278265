#include "printer.hpp"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa_cli {

namespace {

// Outside its strings checked JSON holds no byte below 0x21 but white space, and none above 0x7f.
bool is_space(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

#if defined(__SSE2__)
__m128i load16(const char* p) {
  __m128i w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// Bit k set where byte k of the 16 from p opens a string or is white space (outside strings,
// where no byte is above 0x7f, a signed compare tells both).
unsigned quotes_or_spaces(const char* p) {
  const __m128i w = load16(p);
  const __m128i hits =
      _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8('"')), _mm_cmplt_epi8(w, _mm_set1_epi8(0x21)));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}

// Bit k set where byte k of the 16 from p is a quote or a backslash.
unsigned quotes_or_slashes(const char* p) {
  const __m128i w = load16(p);
  const __m128i hits =
      _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8('"')), _mm_cmpeq_epi8(w, _mm_set1_epi8('\\')));
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// The first byte at or after p, outside a string, that opens a string or is white space; `end`
// when there is none.
const char* next_quote_or_space(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    if (const unsigned mask = quotes_or_spaces(p)) return p + __builtin_ctz(mask);
  }
#endif
  while (p < end && *p != '"' && !is_space(*p)) ++p;
  return p;
}

// Past the closing quote of the string whose characters start at p.
const char* past_string(const char* p, const char* end) {
  for (;;) {
#if defined(__SSE2__)
    while (end - p >= 16) {
      const unsigned mask = quotes_or_slashes(p);
      if (mask != 0) {
        p += __builtin_ctz(mask);
        break;
      }
      p += 16;
    }
#endif
    while (p < end && *p != '"' && *p != '\\') ++p;
    if (p >= end) return end;
    if (*p == '"') return p + 1;
    p += 2;  // the backslash and the character it escapes
  }
}

}  // namespace

void write_compact_json(std::string_view text, Output& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;
  while ((p = next_quote_or_space(p, end)) < end) {
    if (*p == '"') {
      p = past_string(p + 1, end);
      continue;
    }
    out.write(std::string_view(run, static_cast<std::size_t>(p - run)));
    while (p < end && is_space(*p)) ++p;
    run = p;
  }
  out.write(std::string_view(run, static_cast<std::size_t>(end - run)));
}

void Printer::json_line(std::string_view text) const {
  write_compact_json(text, *out_);
  out_->write("\n");
}

}  // namespace vexa_cli
