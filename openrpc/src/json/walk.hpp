#pragma once
// The walk over checked text behind the lookups of checked.hpp: text the reader has checked in
// full, so that every scan may rely on its syntax.

#include <openrpc/json/checked.hpp>

#include "../simd/masks.hpp"
#include "characters.hpp"
#include "numbers.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace openrpc::json::checked {

namespace walk {

#define OPENRPC_WALK_INLINE [[gnu::always_inline]] inline

// Past the whitespace at p, where a value or a bracket follows (inside a checked object or
// array one always does), so no bound is needed.
OPENRPC_WALK_INLINE const char* skip_ws(const char* p) {
  while (is_checked_ws(*p)) ++p;
  return p;
}

// The scans below look at 16 bytes at a time where the text has them. A scan never reads
// outside [first, last), the text of the value being looked into: near its end, it looks at the
// last 16 bytes of the text and drops those before the place it has reached. A text shorter than
// 16 bytes is scanned a byte at a time.

// The closing quote of the string whose characters start at p. `escaped` is set when the
// string has a backslash (its characters are then not its text). `Wide`: the text has at least
// 16 bytes.
template <bool Wide>
OPENRPC_WALK_INLINE const char* closing_quote(const char* p, const char* last, bool& escaped) {
  if constexpr (Wide) {
    while (true) {
      unsigned mask;
      if (last - p >= 16) {
        mask = simd::quotes_or_backslashes(p);
        if (mask == 0) {
          p += 16;
          continue;
        }
      } else {
        // There is a closing quote before `last`, so the mask is not empty.
        mask = simd::quotes_or_backslashes(last - 16) >> (16 - (last - p));
      }
      p += __builtin_ctz(mask);
      if (*p == '"') return p;
      escaped = true;
      p += 2;  // the backslash and the character it escapes
    }
  }
  while (*p != '"') {
    if (*p == '\\') {
      escaped = true;
      ++p;
    }
    ++p;
  }
  return p;
}

// The end of the number or literal that starts at p.
template <bool Wide>
OPENRPC_WALK_INLINE const char* scalar_end(const char* p, const char* last) {
  if constexpr (Wide) {
    while (last - p >= 16) {
      if (const unsigned mask = simd::scalar_ends(p)) return p + __builtin_ctz(mask);
      p += 16;
    }
    if (p == last) return p;
    const unsigned mask = simd::scalar_ends(last - 16) >> (16 - (last - p));
    return mask ? p + __builtin_ctz(mask) : last;
  }
  while (p < last && *p != ',' && *p != '}' && *p != ']' && !is_checked_ws(*p)) ++p;
  return p;
}

// The end of the array or object that starts at p, in the text [first, last). It steps over
// the containers in `noted`, this one or those inside it, in one lookup each.
const char* container_end(const char* p, const char* first, const char* last, Noted noted = {});

// The end of the value that starts at p.
template <bool Wide>
OPENRPC_WALK_INLINE const char* value_end(const char* p, const char* first, const char* last,
                                          Noted noted = {}) {
  const char c = *p;
  if (c == '"') {
    bool escaped = false;
    return closing_quote<Wide>(p + 1, last, escaped) + 1;
  }
  if (c == '{' || c == '[') return container_end(p, first, last, noted);
  return scalar_end<Wide>(p, last);
}

// Whether the n bytes at p hold a backslash.
OPENRPC_WALK_INLINE bool has_backslash(const char* p, std::size_t n) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  // The bytes of w equal to a backslash, as their high bits (the lowest one exact).
  const auto slashes = [](std::uint64_t w) {
    w ^= ones * '\\';
    return (w - ones) & ~w & (ones * 0x80);
  };
  std::uint64_t w;
  if (n >= 8) {
    // Eight bytes at a time, the last eight overlapping those before.
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      std::memcpy(&w, p + i, 8);
      if (slashes(w)) return true;
    }
    std::memcpy(&w, p + n - 8, 8);
    return slashes(w) != 0;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == '\\') return true;
  }
  return false;
}

// The characters of a string with escapes (its text, quotes included).
std::string unescaped(std::string_view text);

// Calls f(key, member) for each member of the object that starts at p, in the text
// [first, last), and returns the end of the object.
template <bool Wide, class F>
const char* members(const char* p, const char* first, const char* last, F& f, Noted noted = {}) {
  p = skip_ws(p + 1);
  while (*p != '}') {
    bool escaped = false;
    const char* const key_close = closing_quote<Wide>(p + 1, last, escaped);
    const std::string_view key(p + 1, static_cast<std::size_t>(key_close - p - 1));
    p = skip_ws(skip_ws(key_close + 1) + 1);  // past the colon
    const char* const end = value_end<Wide>(p, first, last, noted);
    const std::string_view member(p, static_cast<std::size_t>(end - p));
    if (!escaped) {
      f(key, member);
    } else {
      const std::string characters = unescaped({key.data() - 1, key.size() + 2});
      f(std::string_view(characters), member);
    }
    p = skip_ws(end);
    if (*p == ',') p = skip_ws(p + 1);
  }
  return p + 1;
}

#undef OPENRPC_WALK_INLINE

}  // namespace walk

// Calls f(key, member) for each member of an object in order, with the key's characters (escapes
// undone) and the member's text; never when `value` is not an object. A caller that keeps the
// last member of each key it looks for follows the rule above. It is inline, so that a caller
// looking for a few fixed keys compares them as constants.
template <class F>
void for_each_member(std::string_view value, F&& f, Noted noted = {});

template <class F>
void for_each_member(std::string_view value, F&& f, Noted noted) {
  if (value.empty() || value.front() != '{') return;
  const char* const first = value.data();
  const char* const last = first + value.size();
  if (value.size() >= 16) {
    walk::members<true>(first, first, last, f, noted);
  } else {
    walk::members<false>(first, first, last, f, noted);
  }
}

}  // namespace openrpc::json::checked
