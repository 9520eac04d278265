#include "json/lazy_value.hpp"

#include "json/writer.hpp"
#include "util/worker_pool.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace openrpc::json {

namespace {

std::shared_ptr<const std::string> null_text() {
  static const auto text = std::make_shared<const std::string>("null");
  return text;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The bytes of `w` that are zero, as their high bits (the lowest one exact).
constexpr std::uint64_t zero_bytes(std::uint64_t w) {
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
    if (const int mask = _mm_movemask_epi8(hits_at(p))) return p + __builtin_ctz(mask);
    p += 16;
  }
#endif
  while (last - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t folded = w | (kOnes * 0x20);
    const std::uint64_t hits = zero_bytes(w ^ (kOnes * '"')) | zero_bytes(folded ^ (kOnes * '{')) |
                               zero_bytes(folded ^ (kOnes * '}'));
    if (hits) return p + __builtin_ctzll(hits) / 8;
    p += 8;
  }
  while (p < last && *p != '"' && *p != '[' && *p != ']' && *p != '{' && *p != '}') ++p;
  return p;
}

// A container's end is looked for on the pool's threads once this much of it has been walked on
// one and the text goes on for long: the values of an embedding are long, nearly all else short.
#if defined(OPENRPC_SMALL_PIECES)
constexpr std::size_t kWalkAlone = 64;
#else
constexpr std::size_t kWalkAlone = 64 * 1024;
#endif

// The brackets of a piece of text, up to its first quote.
struct Brackets {
  const char* stop;  // the first quote, or the end of the piece
  int change = 0;    // the depth at `stop`, from 0 at the piece's start
  int lowest = 0;    // the lowest depth on the way
};

Brackets brackets(const char* p, const char* last) {
  Brackets b;
  while (true) {
    p = next_structural(p, last);
    if (p == last || *p == '"') break;
    if (*p == '{' || *p == '[') {
      ++b.change;
    } else if (--b.change < b.lowest) {
      b.lowest = b.change;
    }
    ++p;
  }
  b.stop = p;
  return b;
}

// Where the walk goes on: at `at` with the depth `depth`, outside strings.
struct WalkPlace {
  const char* at;
  int depth;
};

// The brackets of [p, last) counted in pieces by the pool's threads. Without strings, the depth
// at the start of a piece is that at the start of the text plus the changes of the pieces before,
// so the piece where it first falls to 0 holds the end, and only that piece is walked again.
// Returns the start of that piece, or of the first that holds a quote (a string, whose brackets
// count for nothing, so the walk must go on through it), with its depth; or `p` with `depth`
// where the pool has no thread to spare.
WalkPlace walk_in_pieces(const char* p, int depth, const char* last) {
  if (WorkerPool::in_task()) return {p, depth};
  WorkerPool& pool = WorkerPool::shared();
  const std::size_t count = pool.pieces_for(static_cast<std::size_t>(last - p));
  if (count < 2) return {p, depth};
  const std::size_t length = static_cast<std::size_t>(last - p) / count;
  std::vector<Brackets> found(count);
  const auto start = [&](std::size_t k) { return p + k * length; };
  const auto end = [&](std::size_t k) { return k + 1 == count ? last : start(k + 1); };
  pool.run(count, [&](std::size_t k) { found[k] = brackets(start(k), end(k)); });
  for (std::size_t k = 0; k < count; ++k) {
    const bool whole = found[k].stop == end(k);
    if (depth + found[k].lowest <= 0 || !whole) return {start(k), depth};
    depth += found[k].change;
  }
  return {last, depth};  // not reached: a checked container closes before the end of its text
}

}  // namespace

LazyValue::LazyValue() : owner_(null_text()), text_(*owner_) {}

LazyValue::LazyValue(const boost::json::value& tree)
    : owner_(std::make_shared<const std::string>(to_string(tree))), text_(*owner_) {}

boost::json::value LazyValue::to_value() const {
  return parse(text_);
}

LazyValues::LazyValues(const std::vector<boost::json::value>& trees) {
  auto text = std::make_shared<std::string>();
  std::vector<std::size_t> ends;
  for (const auto& tree : trees) {
    write_value(*text, tree);
    ends.push_back(text->size());
  }
  std::size_t start = 0;
  for (std::size_t end : ends) {
    first_.emplace_back(text->data() + start, end - start);
    start = end;
  }
  owner_ = std::move(text);
  size_ = first_.size();
}

LazyValues::LazyValues(std::shared_ptr<const std::string> owner, ElementTexts elements)
    : owner_(std::move(owner)), first_(std::move(elements.first)), size_(first_.size()) {
  for (std::vector<std::string_view>& piece : elements.more) {
    if (piece.empty()) continue;
    more_starts_.push_back(size_);
    size_ += piece.size();
    more_.push_back(std::move(piece));
  }
}

std::string_view LazyValues::text_in_more(std::size_t i) const {
  const std::size_t k = piece_of(i);
  return more_[k][i - more_starts_[k]];
}

std::vector<boost::json::value> LazyValues::to_values() const {
  std::vector<boost::json::value> out;
  out.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) out.push_back(parse(text(i)));
  return out;
}

namespace checked {

namespace walk {

const char* container_end(const char* p, const char* first, const char* last) {
  const bool wide = last - first >= 16;
  // Where the rest is handed to the pool, if it is long.
  const char* alone_until =
      static_cast<std::size_t>(last - p) >= kWalkAlone + WorkerPool::kWorthFrom ? p + kWalkAlone
                                                                                : last;
  int depth = 0;
  bool escaped = false;
  while (true) {
    if (p >= alone_until) {
      const WalkPlace place = walk_in_pieces(p, depth, last);
      p = place.at;
      depth = place.depth;
      alone_until = last;
    }
    p = next_structural(p, alone_until);
    if (p == last) return last;  // not reached in checked text
    if (p == alone_until) continue;
    const char d = *p;
    if (d == '"') {
      p = (wide ? closing_quote<true>(p + 1, last, escaped)
                : closing_quote<false>(p + 1, last, escaped)) +
          1;
      continue;
    }
    if (d == '{' || d == '[') {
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
             std::span<std::optional<std::string_view>> found) {
  for (auto& f : found) f.reset();
  for_each_member(value, [&](std::string_view key, std::string_view member) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] == key) found[k] = member;
    }
  });
}

std::optional<std::string_view> member(std::string_view value, std::string_view key) {
  std::optional<std::string_view> found;
  members(value, {&key, 1}, {&found, 1});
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
    if (magnitude > (UINT64_MAX - d) / 10) return std::nullopt;
    magnitude = magnitude * 10 + d;
  }
  constexpr std::uint64_t max = static_cast<std::uint64_t>(INT64_MAX);
  if (value.front() != '-') {
    if (magnitude > max) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude == 0 || magnitude > max + 1) return std::nullopt;  // -0 is a double
  return static_cast<std::int64_t>(0 - magnitude);
}

std::optional<std::vector<std::string_view>> first_elements(std::string_view value,
                                                            std::size_t count) {
  if (value.empty() || value.front() != '[') return std::nullopt;
  const char* const first = value.data();
  const char* const last = first + value.size();
  std::vector<std::string_view> out;
  const char* p = walk::skip_ws(first + 1);
  while (*p != ']' && out.size() < count) {
    const char* const end = value.size() >= 16 ? walk::value_end<true>(p, first, last)
                                               : walk::value_end<false>(p, first, last);
    out.emplace_back(p, static_cast<std::size_t>(end - p));
    p = walk::skip_ws(end);
    if (*p == ',') p = walk::skip_ws(p + 1);
  }
  return out;
}

}  // namespace checked

}  // namespace openrpc::json
