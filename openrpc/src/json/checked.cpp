/*
 * Looks into JSON text that has already been checked and returns views of it without building a
 * tree. To pass a nested container, container_end hops between quotes and brackets with
 * next_structural, takes strings whole and jumps over containers whose ends were noted earlier.
 * The lookups rely on well-formed text, since some loops stop at a bracket and not at a length.
 */
#include <openrpc/json/checked.hpp>

#include <openrpc/json/reader.hpp>

#include "walk.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace openrpc::json {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The bytes of `w` that are zero, as their high bits (the lowest one exact).
constexpr std::uint64_t zero_bytes(std::uint64_t w) {
  // The subtraction borrows from the next byte up, so a 0x01 just above a zero byte is marked too.
  return (w - kOnes) & ~w & kHigh;
}

// The first quote or bracket in [p, last), or `last`.
const char* next_structural(const char* p, const char* last) {
#if defined(__SSE2__)
  // With bit 5 set, '[' and ']' become '{' and '}', and no other byte does.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i fold = _mm_set1_epi8(0x20);
  const auto hits_at = [&](const char* at) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i folded = _mm_or_si128(w, fold);
    return _mm_or_si128(_mm_cmpeq_epi8(w, quote),
                        _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
  };
  // Long runs without structure (the numbers of an embedding) 64 bytes at a time, with one test.
  while (last - p >= 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(hits_at(p), hits_at(p + 16)),
                                     _mm_or_si128(hits_at(p + 32), hits_at(p + 48)));
    if (_mm_movemask_epi8(any)) break;
    p += 64;
  }
  while (last - p >= 16) {
    if (const int mask = _mm_movemask_epi8(hits_at(p)))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
#endif
  while (last - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t folded = w | (kOnes * 0x20);
    // The quote is compared with the unfolded word, because folding would turn byte 0x02 into
    // 0x22, a quote.
    const std::uint64_t hits = zero_bytes(w ^ (kOnes * '"')) | zero_bytes(folded ^ (kOnes * '{')) |
                               zero_bytes(folded ^ (kOnes * '}'));
    // The first byte in memory is the lowest: a quote at byte 3 sets bit 31, and 31 / 8 is 3. A
    // false mark lies above a true one from the same test, so the lowest of all is exact.
    if (hits) return p + __builtin_ctzll(hits) / 8;
    p += 8;
  }
  while (p < last && *p != '"' && *p != '[' && *p != ']' && *p != '{' && *p != '}') ++p;
  return p;
}

}  // namespace

namespace checked {

namespace walk {

const char* container_end(const char* p, const char* first, const char* last, Noted noted) {
  // The noted containers from `next` on start at p or later, in order; the first of them starts
  // at `ahead` (`last` when there is none). Walking, p meets the opening bracket of every
  // container it does not step over, so it meets `ahead` before any bracket past it.
  using Span = CheckedText::Span;
  const Span* next = nullptr;
  const Span* spans_end = nullptr;
  const char* ahead = last;
  const auto look_from = [&](const char* at) {
    const std::size_t offset = static_cast<std::size_t>(at - noted.base);
    // Needs the spans sorted by start. The search also drops spans nested in a container just
    // stepped over: after a jump from 10 to 90, one that starts at 20 is passed.
    next = std::lower_bound(next, spans_end, offset,
                            [](const Span& s, std::size_t v) { return s.start < v; });
    ahead = next != spans_end ? noted.base + next->start : last;
  };
  if (noted.checked) {
    next = noted.checked->long_containers.data();
    spans_end = next + noted.checked->long_containers.size();
    look_from(p);
  }
  const bool wide = last - first >= 16;
  int depth = 0;
  bool escaped = false;
  while (true) {
    p = next_structural(p, last);
    if (p == last) return last;  // not reached in checked text
    if (p == ahead) {
      p = noted.base + next->end;
      // At depth 0 this is the container asked for; deeper, depth stays the same, as both brackets
      // were stepped over.
      if (depth == 0) return p;
      look_from(p);
      continue;
    }
    const char d = *p;
    if (d == '"') {
      p = (wide ? closing_quote<true>(p + 1, last, escaped)
                : closing_quote<false>(p + 1, last, escaped)) +
          1;
      continue;
    }
    if (d == '{' || d == '[') {
      // Brackets are counted without regard to kind, since checked text pairs them: [1,{"a":2}]
      // goes 1, 2, 1, 0.
      ++depth;
    } else if (--depth == 0) {
      return p + 1;
    }
    ++p;
  }
}

std::string unescaped(std::string_view text) {
  Reader reader(text);
  return reader.read_string();
}

}  // namespace walk

void members(std::string_view value, std::span<const std::string_view> keys,
             std::span<std::optional<std::string_view>> found, Noted noted) {
  // Clears what an earlier call left, so that an absent key reads as none.
  for (auto& f : found) f.reset();
  for_each_member(
      value,
      [&](std::string_view key, std::string_view member) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
          // A later duplicate member overwrites the earlier one, so the search must not stop at
          // the first match. found needs a slot for each key.
          if (keys[k] == key) found[k] = member;
        }
      },
      noted);
}

std::optional<std::string_view> member(std::string_view value, std::string_view key, Noted noted) {
  std::optional<std::string_view> found;
  members(value, {&key, 1}, {&found, 1}, noted);
  return found;
}

std::optional<std::int64_t> integer(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::size_t i = value.front() == '-' ? 1 : 0;
  if (i >= value.size() || value[i] < '0' || value[i] > '9') return std::nullopt;
  std::uint64_t magnitude = 0;
  for (; i < value.size(); ++i) {
    const char c = value[i];
    if (c < '0' || c > '9') return std::nullopt;  // a fraction or an exponent
    const unsigned d = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so nothing wraps: after 1844674407370955161 a 5 still fits, as
    // UINT64_MAX, and a 6 gives none.
    if (magnitude > (UINT64_MAX - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  constexpr std::uint64_t max = static_cast<std::uint64_t>(INT64_MAX);
  if (value.front() != '-') {
    if (magnitude > max) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  // The negative side reaches one further, to 2^63. Negating it unsigned avoids signed overflow
  // and converts to INT64_MIN.
  if (magnitude > max + 1) return std::nullopt;
  return static_cast<std::int64_t>(0 - magnitude);
}

std::optional<std::vector<std::string_view>> first_elements(std::string_view value,
                                                            std::size_t count, Noted noted) {
  if (value.empty() || value.front() != '[') return std::nullopt;
  const char* const first = value.data();
  const char* const last = first + value.size();
  std::vector<std::string_view> out;
  const char* p = walk::skip_ws(first + 1);
  // A count of 0 gives an empty list, not none.
  while (*p != ']' && out.size() < count) {
    const char* const end = value.size() >= 16 ? walk::value_end<true>(p, first, last, noted)
                                               : walk::value_end<false>(p, first, last, noted);
    out.emplace_back(p, static_cast<std::size_t>(end - p));
    p = walk::skip_ws(end);
    if (*p == ',') p = walk::skip_ws(p + 1);
  }
  return out;
}

std::optional<double> number(std::string_view value) {
  if (value.empty()) return std::nullopt;
  const char c = value.front();
  if (c != '-' && (c < '0' || c > '9')) return std::nullopt;
  // The view must end where the number does: exact_number takes bytes left after the digits for an
  // exponent.
  return number_from_text(value);
}

std::optional<std::string_view> string(std::string_view value, std::string& scratch) {
  if (value.empty() || value.front() != '"') return std::nullopt;
  // Without escapes the result views value and scratch is untouched; otherwise it views scratch
  // and lasts only until that changes.
  if (!walk::has_backslash(value.data(), value.size())) return value.substr(1, value.size() - 2);
  scratch = walk::unescaped(value);
  return std::string_view(scratch);
}

}  // namespace checked

}  // namespace openrpc::json
