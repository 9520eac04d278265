#pragma once
// JSON strings: the one table of short escapes (the reader undoes all of them, the writer uses
// every one but "\\/", as a slash is written as itself), the scan over the bytes of a string that
// need no attention, and the quoting of a string in a fault description. The reading of a
// string itself is Reader::parse_string_view (strings.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace openrpc::json {

struct ShortEscape {
  char letter;  // the character after the backslash
  char value;   // the character it stands for
};

inline constexpr std::array<ShortEscape, 8> kShortEscapes{{{'"', '"'},
                                                           {'\\', '\\'},
                                                           {'/', '/'},
                                                           {'b', '\b'},
                                                           {'f', '\f'},
                                                           {'n', '\n'},
                                                           {'r', '\r'},
                                                           {'t', '\t'}}};

namespace detail {

// Indexed by a byte: for decoding, the character an escape letter stands for; for encoding, the
// escape letter of a character. 0 where there is none.
struct EscapeTables {
  std::array<char, 256> decode{};
  std::array<char, 256> encode{};
};

constexpr EscapeTables make_escape_tables() {
  EscapeTables t{};
  for (const ShortEscape& e : kShortEscapes) {
    t.decode[static_cast<unsigned char>(e.letter)] = e.value;
    if (e.letter != '/') t.encode[static_cast<unsigned char>(e.value)] = e.letter;
  }
  return t;
}

inline constexpr EscapeTables kEscapeTables = make_escape_tables();

}  // namespace detail

// The character that "\{letter}" stands for, or 0 when it is not a short escape ('u' included).
constexpr char unescape_letter(char letter) {
  return detail::kEscapeTables.decode[static_cast<unsigned char>(letter)];
}

// The letter of the short escape the writer uses for `c`, or 0 when it writes `c` otherwise.
constexpr char escape_letter(char c) {
  return detail::kEscapeTables.encode[static_cast<unsigned char>(c)];
}

// Skips the bytes of a string that need no attention (plain ASCII other than '"', '\\' and
// control characters) from p, sixteen at a time (eight without SSE2; the last few one by one),
// and returns the first other byte (or `end`).
[[gnu::always_inline]] inline const char* skip_plain(const char* p, const char* end) {
#if defined(__SSE2__)
  // As signed bytes, both the control characters and the bytes from 0x80 on are below 0x20.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i special =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, quote), _mm_cmpeq_epi8(w, backslash)),
                     _mm_cmplt_epi8(w, space));
    if (const int mask = _mm_movemask_epi8(special))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#else
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t high = 0x8080808080808080ULL;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t quote = w ^ (ones * '"');
    const std::uint64_t backslash = w ^ (ones * '\\');
    const std::uint64_t special = ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) |
                                  ((w - ones * 0x20) & ~w) | w;
    if (special & high) break;
    p += 8;
  }
#endif
  while (p < end) {
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
    ++p;
  }
  return p;
}

// A scan over the strings of one text that looks at its bytes 64 at a time and keeps the bits
// of the last 64 it looked at, so that the many short strings of a window (the keys and values of
// an answer's objects) are each found with a shift and a bit count rather than with scans of
// their own, whose lengths the processor cannot foresee. The text must not change while the scan
// is used; a new text (or a text moved in memory) needs a new scan.
//
// `Checked`: the strings are known sound (checked text), so only quotes and backslashes stop the
// scan; otherwise every byte skip_plain stops at does.
template <bool Checked>
class StringScan {
 public:
  // What skip_plain(p, end) returns (for a checked text, the first quote or backslash).
  [[gnu::always_inline]] const char* skip(const char* p, const char* end) {
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(p) - reinterpret_cast<std::uintptr_t>(window_);
    if (offset < 64) {
      if (const std::uint64_t rest = stops_ >> offset) return p + __builtin_ctzll(rest);
      p = window_ + 64;
    }
#if defined(__SSE2__)
    while (end - p >= 64) {
      window_ = p;
      stops_ = stops_at(p);
      if (stops_) return p + __builtin_ctzll(stops_);
      p += 64;
    }
#endif
    if constexpr (Checked) {
      while (p < end && *p != '"' && *p != '\\') ++p;
      return p;
    } else {
      return skip_plain(p, end);
    }
  }

 private:
#if defined(__SSE2__)
  // Bit k set where byte k of the 64 from p stops the scan.
  static std::uint64_t stops_at(const char* p) {
    const auto sixteen = [](const char* at) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8('"')),
                                  _mm_cmpeq_epi8(w, _mm_set1_epi8('\\')));
      // As signed bytes, both the control characters and the bytes from 0x80 on are below 0x20.
      if constexpr (!Checked) stop = _mm_or_si128(stop, _mm_cmplt_epi8(w, _mm_set1_epi8(0x20)));
      return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stop)));
    };
    return sixteen(p) | sixteen(p + 16) << 16 | sixteen(p + 32) << 32 | sixteen(p + 48) << 48;
  }
#endif

  const char* window_ = nullptr;  // the 64 bytes whose stops are known
  std::uint64_t stops_ = 0;
};

// A string as a debugging representation: quoted, with quotes, backslashes and control
// characters escaped. Used where a fault quotes the string it found.
std::string quote_debug(std::string_view s);

}  // namespace openrpc::json
