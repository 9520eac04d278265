#include "json/lazy_value.hpp"

#include "json/writer.hpp"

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

bool is_ws(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skip_ws(std::string_view s, std::size_t i) {
  while (i < s.size() && is_ws(s[i])) ++i;
  return i;
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

// The bytes of `w` that are zero, as their high bits (the lowest one exact).
constexpr std::uint64_t zero_bytes(std::uint64_t w) {
  return (w - kOnes) & ~w & kHigh;
}

// The position of the first quote at or after s[i] (there is one: the text is checked), eight
// bytes at a time.
std::size_t next_quote(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  while (i + 16 <= s.size()) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(w, quote)))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (const std::uint64_t hits = zero_bytes(w ^ (kOnes * '"'))) {
      return i + static_cast<std::size_t>(__builtin_ctzll(hits) / 8);
    }
    i += 8;
  }
  while (s[i] != '"') ++i;
  return i;
}

// The end of the string whose opening quote is at s[i].
std::size_t string_end(std::string_view s, std::size_t i) {
  ++i;
  while (true) {
    std::size_t quote = next_quote(s, i);
    // A quote is escaped when an odd number of backslashes stands before it.
    std::size_t slashes = 0;
    while (quote - slashes > i && s[quote - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return quote + 1;
    i = quote + 1;
  }
}

// The position of the first quote or bracket at or after s[i], eight bytes at a time; s.size()
// when there is none.
std::size_t next_structural(std::string_view s, std::size_t i) {
  constexpr std::uint64_t ones = kOnes;
#if defined(__SSE2__)
  // Sixteen at a time, with the same folding.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i open = _mm_set1_epi8('{');
  const __m128i close = _mm_set1_epi8('}');
  const __m128i fold = _mm_set1_epi8(0x20);
  while (i + 16 <= s.size()) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i folded = _mm_or_si128(w, fold);
    const __m128i hits =
        _mm_or_si128(_mm_cmpeq_epi8(w, quote),
                     _mm_or_si128(_mm_cmpeq_epi8(folded, open), _mm_cmpeq_epi8(folded, close)));
    if (const int mask = _mm_movemask_epi8(hits))
      return i + static_cast<std::size_t>(__builtin_ctz(mask));
    i += 16;
  }
#endif
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    // With bit 5 set, '[' and ']' become '{' and '}', and no other byte does.
    const std::uint64_t folded = w | (ones * 0x20);
    const std::uint64_t hits = zero_bytes(w ^ (ones * '"')) | zero_bytes(folded ^ (ones * '{')) |
                               zero_bytes(folded ^ (ones * '}'));
    if (hits) return i + static_cast<std::size_t>(__builtin_ctzll(hits) / 8);
    i += 8;
  }
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"' || c == '[' || c == ']' || c == '{' || c == '}') return i;
    ++i;
  }
  return i;
}

// The end of the value that starts at s[i].
std::size_t value_end(std::string_view s, std::size_t i) {
  const char c = s[i];
  if (c == '"') return string_end(s, i);
  if (c == '{' || c == '[') {
    int depth = 0;
    while (true) {
      i = next_structural(s, i);
      const char d = s[i];
      if (d == '"') {
        i = string_end(s, i);
        continue;
      }
      if (d == '{' || d == '[') ++depth;
      if (d == '}' || d == ']') {
        if (--depth == 0) return i + 1;
      }
      ++i;
    }
  }
  while (i < s.size() && s[i] != ',' && s[i] != '}' && s[i] != ']' && !is_ws(s[i])) ++i;
  return i;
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
    elements_.emplace_back(text->data() + start, end - start);
    start = end;
  }
  owner_ = std::move(text);
}

std::vector<boost::json::value> LazyValues::to_values() const {
  std::vector<boost::json::value> out;
  out.reserve(elements_.size());
  for (std::string_view e : elements_) out.push_back(parse(e));
  return out;
}

namespace checked {

void members(std::string_view value, std::span<const std::string_view> keys,
             std::span<std::optional<std::string_view>> found) {
  for (auto& f : found) f.reset();
  if (value.empty() || value.front() != '{') return;
  std::string scratch;
  std::size_t i = skip_ws(value, 1);
  while (value[i] != '}') {
    const std::size_t key_end = string_end(value, i);
    std::string_view key = value.substr(i + 1, key_end - i - 2);
    if (key.find('\\') != std::string_view::npos) {
      key = *string(value.substr(i, key_end - i), scratch);
    }
    i = skip_ws(value, key_end);
    i = skip_ws(value, i + 1);  // past the colon
    const std::size_t end = value_end(value, i);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (keys[k] == key) found[k] = value.substr(i, end - i);
    }
    i = skip_ws(value, end);
    if (value[i] == ',') i = skip_ws(value, i + 1);
  }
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

std::optional<double> number(std::string_view value) {
  if (value.empty()) return std::nullopt;
  const char c = value.front();
  if (c != '-' && (c < '0' || c > '9')) return std::nullopt;
  return number_from_text(value);
}

std::optional<std::string_view> string(std::string_view value, std::string& scratch) {
  if (value.empty() || value.front() != '"') return std::nullopt;
  std::string_view inner = value.substr(1, value.size() - 2);
  if (inner.find('\\') == std::string_view::npos) return inner;
  Reader reader(value);
  scratch = reader.read_string();
  return std::string_view(scratch);
}

std::optional<std::vector<std::string_view>> first_elements(std::string_view value,
                                                            std::size_t count) {
  if (value.empty() || value.front() != '[') return std::nullopt;
  std::vector<std::string_view> out;
  std::size_t i = skip_ws(value, 1);
  while (value[i] != ']' && out.size() < count) {
    const std::size_t end = value_end(value, i);
    out.push_back(value.substr(i, end - i));
    i = skip_ws(value, end);
    if (value[i] == ',') i = skip_ws(value, i + 1);
  }
  return out;
}

}  // namespace checked

}  // namespace openrpc::json
