#include "json/reader.hpp"

#include "json/escapes.hpp"
#include "json/number_run.hpp"
#include "json/utf8.hpp"
#include "json/writer.hpp"
#include "util/huge_pages.hpp"

#include <boost/json/array.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace openrpc::json {

namespace {

// JSON's four white-space bytes, as one test of a bit.
[[gnu::always_inline]] inline bool is_ws(char c) {
  constexpr std::uint64_t kSpaces =
      (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r');
  const auto b = static_cast<unsigned char>(c);
  return b <= ' ' && ((kSpaces >> b) & 1);
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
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
    if (const int mask = _mm_movemask_epi8(special)) return p + __builtin_ctz(mask);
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

// ---- the quick check of skip_value ----------------------------------------------------------
// Each helper returns the position past what it read, or nullptr where it gives up (on faults
// and on anything unusual, which the exact reading then describes).

[[gnu::always_inline]] inline const char* quick_ws(const char* p, const char* end) {
  while (p < end && is_ws(*p)) ++p;
  return p;
}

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

// A string whose opening quote is at `p`, with valid UTF-8 and without escapes other than the
// one-letter ones and \u outside the surrogates.
[[gnu::always_inline]] inline const char* quick_string(std::string_view text, const char* p) {
  const char* const end = text.data() + text.size();
  ++p;
  while (true) {
    p = skip_plain(p, end);
    if (p >= end) return nullptr;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') return p + 1;
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text, static_cast<std::size_t>(p - text.data()));
      if (!step.valid) return nullptr;
      p += step.length;
      continue;
    }
    if (c != '\\' || end - p < 2) return nullptr;  // a control character, or a cut escape
    if (unescape_letter(p[1])) {
      p += 2;
      continue;
    }
    if (p[1] != 'u' || end - p < 6) return nullptr;
    unsigned cp = 0;
    for (int k = 2; k < 6; ++k) {
      const int d = hex_digit(p[k]);
      if (d < 0) return nullptr;
      cp = cp * 16 + static_cast<unsigned>(d);
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) return nullptr;  // pairs are left to the exact reading
    p += 6;
  }
}

// A string as a debugging representation: quoted, with quotes, backslashes and control
// characters escaped. Used where a fault quotes the string it found.
std::string quote_debug(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

JsonError::JsonError(std::string message, std::size_t line, std::size_t column)
    : std::runtime_error(message + " at line " + std::to_string(line) + " column " +
                         std::to_string(column)),
      message_(std::move(message)),
      line_(line),
      column_(column) {}

Reader::Reader(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

void Reader::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

int Reader::peek() {
  skip_ws();
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

void Reader::fail_after(std::size_t end, std::string message) const {
  // Line and column of the position just past `end` bytes: columns count bytes since the last
  // line feed, so a fault at the first byte of a line is column 1 and the end of "" column 0.
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < end && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  throw JsonError(std::move(message), line, column);
}

void Reader::fail_here(std::string message) const {
  fail_after(pos_, std::move(message));
}

void Reader::fail_at(std::size_t index, std::string message) const {
  fail_after(index < text_.size() ? index + 1 : text_.size(), std::move(message));
}

void Reader::expect_end() {
  if (peek() != -1) fail_at(pos_, "trailing characters");
}

void Reader::enter() {
  if (++depth_ > kMaxDepth) fail_at(pos_, "recursion limit exceeded");
}

// ---- strings -------------------------------------------------------------------------------

std::string_view Reader::parse_string_view() {
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  const auto plain_end = [&] {
    return static_cast<std::size_t>(skip_plain(text_.data() + pos_, text_.data() + n) -
                                    text_.data());
  };
  // Fast path: a run of plain bytes up to the closing quote needs no copy.
  while (true) {
    pos_ = plain_end();
    if (pos_ >= n) break;
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      return text_.substr(start, pos_++ - start);
    }
    if (c == '\\' || c < 0x20) break;
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text_, pos_);
      if (!step.valid) fail_at(pos_, "invalid unicode code point");
      pos_ += step.length;
    } else {
      ++pos_;
    }
  }
  scratch_.assign(text_.data() + start, pos_ - start);
  while (true) {
    const std::size_t run = pos_;
    pos_ = plain_end();
    scratch_.append(text_.data() + run, pos_ - run);
    if (pos_ >= n) fail_eof("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return scratch_;
    }
    if (c < 0x20) fail_at(pos_, "control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text_, pos_);
      if (!step.valid) fail_at(pos_, "invalid unicode code point");
      scratch_.append(text_.data() + pos_, step.length);
      pos_ += step.length;
      continue;
    }
    if (c != '\\') {
      scratch_ += static_cast<char>(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= n) fail_eof("EOF while parsing a string");
    const char e = text_[pos_];
    if (const char plain = unescape_letter(e)) {
      scratch_ += plain;
      ++pos_;
      continue;
    }
    switch (e) {
      case 'u': {
        auto read_hex4 = [&]() -> std::uint32_t {
          std::uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            ++pos_;
            if (pos_ >= n) fail_eof("EOF while parsing a string");
            int d = hex_digit(text_[pos_]);
            if (d < 0) fail_at(pos_, "invalid escape");
            v = v * 16 + static_cast<std::uint32_t>(d);
          }
          return v;
        };
        std::uint32_t cp = read_hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at(pos_, "lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 1 >= n) fail_eof("EOF while parsing a string");
          if (text_[pos_ + 1] != '\\') fail_at(pos_ + 1, "unexpected end of hex escape");
          if (pos_ + 2 >= n) fail_eof("EOF while parsing a string");
          if (text_[pos_ + 2] != 'u') fail_at(pos_ + 2, "unexpected end of hex escape");
          pos_ += 2;
          std::uint32_t lo = read_hex4();
          if (lo < 0xDC00 || lo > 0xDFFF) fail_at(pos_, "lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        fail_at(pos_, "invalid escape");
    }
    ++pos_;
  }
}

// ---- literals and numbers ------------------------------------------------------------------

void Reader::parse_literal(std::string_view rest) {
  ++pos_;  // the first letter, already checked
  for (char expected : rest) {
    if (pos_ >= text_.size()) fail_eof("EOF while parsing a value");
    if (text_[pos_] != expected) fail_at(pos_, "expected ident");
    ++pos_;
  }
}

Reader::Number Reader::parse_number() {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  bool negative = false;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  if (pos_ >= n) fail_eof("EOF while parsing a value");
  if (!is_digit(text_[pos_])) fail_at(pos_, "invalid number");
  // Integer part: accumulate while it fits, remember overflow.
  std::uint64_t magnitude = 0;
  bool overflow = false;
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < n && is_digit(text_[pos_])) fail_at(pos_, "invalid number");
  } else {
    while (pos_ < n && is_digit(text_[pos_])) {
      unsigned d = static_cast<unsigned>(text_[pos_] - '0');
      if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + d;
      ++pos_;
    }
  }
  bool is_float = false;
  if (pos_ < n && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    if (pos_ >= n) fail_eof("EOF while parsing a value");
    if (!is_digit(text_[pos_])) fail_at(pos_, "invalid number");
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
    if (pos_ >= n || !is_digit(text_[pos_])) fail_at(pos_, "invalid number");
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  Number num{NumberKind::I64, 0, 0, 0.0, false};
  if (!is_float && !overflow) {
    if (!negative) {
      if (magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        num.kind = NumberKind::I64;
        num.i = static_cast<std::int64_t>(magnitude);
      } else {
        num.kind = NumberKind::U64;
        num.u = magnitude;
      }
      return num;
    }
    // A tree keeps -0 as a double, with its sign; a typed integer reads it as 0.
    if (magnitude == 0) num.negative_zero = true;
    if (magnitude != 0 &&
        magnitude <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      num.kind = NumberKind::I64;
      num.i = static_cast<std::int64_t>(0 - magnitude);
      return num;
    }
  }
  // Every other number is read exactly from its text.
  const double d = number_from_text(text_.substr(start, pos_ - start));
  if (!std::isfinite(d)) fail_here("number out of range");
  num.kind = NumberKind::F64;
  num.d = d;
  return num;
}

void Reader::skip_number() {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  if (text_[pos_] == '-') ++pos_;
  if (pos_ >= n) fail_eof("EOF while parsing a value");
  if (!is_digit(text_[pos_])) fail_at(pos_, "invalid number");
  // The value is below 10^magnitude; only one that may reach the largest double is converted.
  long magnitude = 0;
  if (text_[pos_] == '0') {
    ++pos_;
    if (pos_ < n && is_digit(text_[pos_])) fail_at(pos_, "invalid number");
  } else {
    const std::size_t digits = pos_;
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
    magnitude = static_cast<long>(pos_ - digits);
  }
  if (pos_ < n && text_[pos_] == '.') {
    ++pos_;
    if (pos_ >= n) fail_eof("EOF while parsing a value");
    if (!is_digit(text_[pos_])) fail_at(pos_, "invalid number");
    while (pos_ < n && is_digit(text_[pos_])) ++pos_;
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    ++pos_;
    bool negative = false;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) negative = text_[pos_++] == '-';
    if (pos_ >= n || !is_digit(text_[pos_])) fail_at(pos_, "invalid number");
    long exponent = 0;
    while (pos_ < n && is_digit(text_[pos_])) {
      if (exponent < 1'000'000) exponent = exponent * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    magnitude += negative ? -exponent : exponent;
  }
  // Below 10^308 a number is finite whatever its digits.
  if (magnitude > 308) {
    pos_ = start;
    parse_number();
  }
}

namespace {

// The powers of ten that doubles hold exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

// Reads the run of digits at p into m (m = m * 10^k + the k digits), counting them into `count`,
// and returns its end. `first` is where the number's text starts: eight bytes are looked at a
// time, the last eight of the text where fewer are left, and none outside [first, last).
[[gnu::always_inline]] inline const char* read_digits(const char* p, const char* first,
                                                      const char* last, std::uint64_t& m,
                                                      int& count) {
  constexpr std::uint64_t zeros = 0x3030303030303030ULL;
  while (true) {
    std::uint64_t w;
    if (last - p >= 8) {
      std::memcpy(&w, p, 8);
    } else if (last - first >= 8) {
      if (p == last) return p;
      std::memcpy(&w, last - 8, 8);
      w >>= 8 * (8 - (last - p));  // drops the bytes before p; the zero bytes above stop the run
    } else {
      for (; p < last && is_digit(*p); ++p, ++count) m = m * 10 + static_cast<unsigned>(*p - '0');
      return p;
    }
    // The digits become 0 to 9; every other byte has its high bit set once 0x76 is added (a
    // carry out of a byte only spoils the bytes after it, which are past the run).
    const std::uint64_t x = w ^ zeros;
    const std::uint64_t others = ((x + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    const int k = others ? __builtin_ctzll(others) / 8 : 8;
    if (k == 0) return p;
    // The k digits, first one highest, with zero digits before them to make eight.
    std::uint64_t v = x << ((8 * (8 - k)) & 63);
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFULL) * 0x000F424000000064ULL) +
         (((v >> 16) & 0x000000FF000000FFULL) * 0x0000271000000001ULL)) >>
        32;
    m = m * kPowersOfTen[k] + v;
    count += k;
    p += k;
    if (k < 8) return p;
  }
}

// The common case of a number's double, read without a general conversion: when its digits, read
// as one integer m (the point dropped), are at most 2^53, and its value is m * 10^e with e at
// most 22 in size, both m and 10^|e| are doubles exactly, so one multiplication or division,
// rounded to nearest as every IEEE operation is, gives the nearest double of the number. False
// for every other number.
[[gnu::always_inline]] inline bool exact_number(const char* p, const char* last, double& out) {
  const char* const first = p;
  const bool negative = *p == '-';
  if (negative) ++p;
  std::uint64_t m = 0;
  int count = 0;  // digits read into m: past 19 it may have wrapped
  int e = 0;
  if (*p == '0') {
    ++p;  // a whole part that starts with 0 is 0
  } else {
    p = read_digits(p, first, last, m, count);
  }
  if (p < last && *p == '.') {
    const int whole = count;
    p = read_digits(p + 1, first, last, m, count);
    e = whole - count;
  }
  if (count > 19) return false;
  if (p < last) {  // an exponent
    ++p;
    const bool below = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exponent = 0;
    for (; p < last; ++p) {
      exponent = exponent * 10 + (*p - '0');
      if (exponent > 1000) return false;
    }
    e += below ? -exponent : exponent;
  }
  if (m == 0) {
    out = negative ? -0.0 : 0.0;  // zero under any exponent
    return true;
  }
  if (m > kExactIntegers || e < -22 || e > 22) return false;
  double d = static_cast<double>(m);
  d = e < 0 ? d / kExactPowersOfTen[-e] : d * kExactPowersOfTen[e];
  out = negative ? -d : d;
  return true;
}

}  // namespace

double number_from_text(std::string_view number) {
  const char* first = number.data();
  const char* last = first + number.size();
  double d = 0;
  if (exact_number(first, last, d)) return d;
  auto [ptr, ec] = std::from_chars(first, last, d, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Too large reads as infinity; too small as zero (or the nearest subnormal).
    std::string copy(first, last);
    d = std::strtod(copy.c_str(), nullptr);
  }
  return d;
}

// ---- generic values ------------------------------------------------------------------------

value Reader::read_value() {
  // Every value of one reader lives in one arena: building a large tree costs no more than one
  // allocation per block, and the values keep the arena alive for as long as they live.
  if (!arena_) {
    storage_ = boost::json::make_shared_resource<boost::json::monotonic_resource>();
    arena_ = true;
  }
  int c = peek();
  switch (c) {
    case -1:
      fail_eof("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      return value(nullptr, storage_);
    case 't':
      parse_literal("rue");
      return value(true, storage_);
    case 'f':
      parse_literal("alse");
      return value(false, storage_);
    case '"':
      return boost::json::string(parse_string_view(), storage_);
    case '[': {
      begin_array();
      boost::json::array arr(storage_);
      while (next_element()) arr.push_back(read_value());
      return arr;
    }
    case '{': {
      begin_object();
      boost::json::object obj(storage_);
      std::string_view key;
      std::string owned;
      while (next_key(key)) {
        // A key that needed unescaping lives in the scratch buffer, which the value reuses.
        if (key.data() < text_.data() || key.data() >= text_.data() + text_.size()) {
          owned.assign(key);
          key = owned;
        }
        object_colon();
        value v = read_value();
        obj.insert_or_assign(key, std::move(v));
      }
      return obj;
    }
    default:
      if (c == '-' || is_digit(static_cast<char>(c))) {
        Number num = parse_number();
        switch (num.kind) {
          case NumberKind::I64:
            return value(num.i, storage_);
          case NumberKind::U64:
            return value(num.u, storage_);
          case NumberKind::F64:
            return value(num.d, storage_);
        }
      }
      fail_at(pos_, "expected value");
  }
}

void Reader::skip_value() {
  // A value the quick check gives up on is read again exactly; inside that, its elements are
  // tried quickly once more, but not the elements of an element that failed too, so that a
  // value is read at most three times however deep it is.
  if (quick_failures_ >= 2) return skip_value_exactly();
  const Mark start = mark();
  if (skip_plain_value(nullptr)) return;
  reset(start);
  struct Count {
    int& failures;
    explicit Count(int& f) : failures(++f) {}
    ~Count() { --failures; }
  } count(quick_failures_);
  skip_value_exactly();
}

namespace {

// The elements of a long array are kept in room for as many as the rest of the text could hold
// (two bytes each at least), taken once the array has had this many: from then on the array is
// never copied while it grows, and only the pages that the elements reach are touched (on huge
// pages). A short array grows as usual, so that an array of one large element costs nothing.
constexpr std::size_t kManyElements = 16 * 1024;
constexpr std::size_t kMostElements = 8 * 1024 * 1024;

[[gnu::noinline]] void make_room(std::vector<std::string_view>& elements, std::size_t rest) {
  const std::size_t size = elements.size();
  if (size >= kManyElements && size < kMostElements) {
    const std::size_t count = size + std::min(rest / 2, kMostElements - size);
    try {
      elements.reserve(huge_page_block(count * sizeof(std::string_view)) /
                       sizeof(std::string_view));
      advise_huge_pages(elements.data(), elements.capacity() * sizeof(std::string_view));
      return;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
  }
  elements.reserve(std::max<std::size_t>(64, 2 * elements.capacity()));
}

// Appends the text [first, last) to `elements`; `end` is the end of the whole text.
[[gnu::always_inline]] inline void keep_element(std::vector<std::string_view>& elements,
                                                const char* first, const char* last,
                                                const char* end) {
  if (elements.size() == elements.capacity()) [[unlikely]] {
    make_room(elements, static_cast<std::size_t>(end - last));
  }
  elements.emplace_back(first, static_cast<std::size_t>(last - first));
}

// The quick check as one loop with the position in a register and three states (a value is
// due, a value has ended, a key is due); the open brackets are a stack of their closers, of at
// most `room`. It reads the value at p and returns the position past it, or nullptr where it
// gives up. With `elements`, that value is an array and the text of each of its elements is
// kept on the way (open == 1 is inside it).
const char* quick_check(std::string_view text, const char* p, int room,
                        std::vector<std::string_view>* elements) {
  const char* const end = text.data() + text.size();
  char closers[Reader::kMaxDepth + 1];
  int open = 0;
  const char* element = p;  // where the current element began
  goto value;

value:
  p = quick_ws(p, end);
  if (p >= end) return nullptr;
  if (elements && open == 1) element = p;
  switch (*p) {
    case '"':
      p = quick_string(text, p);
      if (!p) return nullptr;
      goto after;
    case '{':
    case '[': {
      if (open >= room) return nullptr;
      const char closer = static_cast<char>(*p + 2);  // '{' + 2 is '}', '[' + 2 is ']'
      p = quick_ws(p + 1, end);
      if (p < end && *p == closer) {
        ++p;
        goto after;
      }
      closers[open++] = closer;
      if (closer == '}') goto key;
      goto value;
    }
    case 't':
      if (end - p < 4 || std::memcmp(p, "true", 4) != 0) return nullptr;
      p += 4;
      goto after;
    case 'f':
      if (end - p < 5 || std::memcmp(p, "false", 5) != 0) return nullptr;
      p += 5;
      goto after;
    case 'n':
      if (end - p < 4 || std::memcmp(p, "null", 4) != 0) return nullptr;
      p += 4;
      goto after;
    default:
      p = quick_number(p, end);
      if (!p) return nullptr;
      // Long arrays of numbers (embeddings) stay in this loop from one number to the next.
      if (open != 0 && closers[open - 1] == ']') {
        if (elements && open == 1) {
          while (end - p >= 2 && *p == ',' && (is_digit(p[1]) || p[1] == '-')) {
            keep_element(*elements, element, p, end);
            element = p + 1;
            p = quick_number(p + 1, end);
            if (!p) return nullptr;
          }
        } else {
          while (end - p >= 2 && *p == ',' && (is_digit(p[1]) || p[1] == '-')) {
            if (end - p > 64) {
              // Many at once; the loop's test then looks at the ',' it stopped at.
              const char* run = skip_number_run(p, end);
              if (run != p) {
                p = run;
                continue;
              }
            }
            p = quick_number(p + 1, end);
            if (!p) return nullptr;
          }
        }
      }
      goto after;
  }

after:
  if (open == 0) return p;
  if (elements && open == 1) {
    keep_element(*elements, element, p, end);
  }
  p = quick_ws(p, end);
  if (p >= end) return nullptr;
  if (*p == ',') {
    ++p;
    if (closers[open - 1] == '}') goto key;
    goto value;
  }
  if (*p != closers[open - 1]) return nullptr;
  ++p;
  --open;
  goto after;

key:
  p = quick_ws(p, end);
  if (p >= end || *p != '"') return nullptr;
  p = quick_string(text, p);
  if (!p) return nullptr;
  p = quick_ws(p, end);
  if (p >= end || *p != ':') return nullptr;
  ++p;
  goto value;
}

}  // namespace

bool Reader::skip_plain_value(std::vector<std::string_view>* elements) {
  const char* const end = quick_check(text_, text_.data() + pos_, kMaxDepth - depth_, elements);
  if (!end) return false;
  pos_ = static_cast<std::size_t>(end - text_.data());
  first_ = false;
  return true;
}

bool Reader::skip_plain_elements(std::vector<std::string_view>& elements) {
  const std::size_t kept = elements.size();
  if (skip_plain_value(&elements)) return true;
  elements.resize(kept);
  return false;
}

void Reader::skip_value_exactly() {
  int c = peek();
  switch (c) {
    case -1:
      fail_eof("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      return;
    case 't':
      parse_literal("rue");
      return;
    case 'f':
      parse_literal("alse");
      return;
    case '"':
      parse_string_view();
      return;
    case '[':
      begin_array();
      while (next_element()) skip_value();
      return;
    case '{': {
      begin_object();
      std::string_view key;
      while (next_key(key)) {
        object_colon();
        skip_value();
      }
      return;
    }
    default:
      if (c == '-' || is_digit(static_cast<char>(c))) {
        skip_number();
        return;
      }
      fail_at(pos_, "expected value");
  }
}

// ---- objects and arrays --------------------------------------------------------------------

void Reader::begin_object() {
  enter();
  ++pos_;
  skip_ws();
  if (pos_ >= text_.size()) fail_eof("EOF while parsing an object");
  // The first key is read by next_key; mark that no separator is due yet.
  first_ = true;
}

bool Reader::next_item(char close, const char* eof_inside, const char* expected_separator) {
  int c = peek();
  if (first_) {
    first_ = false;
  } else if (c != close) {
    if (c == -1) fail_eof(eof_inside);
    if (c != ',') fail_at(pos_, expected_separator);
    ++pos_;
    c = peek();
    if (c == close) fail_at(pos_, "trailing comma");
    if (c == -1) fail_eof("EOF while parsing a value");
    return true;
  }
  if (c == close) {
    ++pos_;
    leave();
    return false;
  }
  return true;
}

bool Reader::next_key(std::string_view& key) {
  if (!next_item('}', "EOF while parsing an object", "expected `,` or `}`")) return false;
  if (peek() != '"') fail_at(pos_, "key must be a string");
  key = parse_string_view();
  return true;
}

void Reader::object_colon() {
  int c = peek();
  if (c == -1) fail_eof("EOF while parsing an object");
  if (c != ':') fail_at(pos_, "expected `:`");
  ++pos_;
}

void Reader::begin_array() {
  enter();
  ++pos_;
  skip_ws();
  if (pos_ >= text_.size()) fail_eof("EOF while parsing a list");
  first_ = true;
}

bool Reader::next_element() {
  return next_item(']', "EOF while parsing a list", "expected `,` or `]`");
}

// ---- typed scalars -------------------------------------------------------------------------

void Reader::fail_invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case -1:
      fail_eof("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      found = "null";
      break;
    case 't':
      parse_literal("rue");
      found = "boolean `true`";
      break;
    case 'f':
      parse_literal("alse");
      found = "boolean `false`";
      break;
    case '"':
      found = "string " + quote_debug(parse_string_view());
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (c == '-' || is_digit(static_cast<char>(c))) {
        Number num = parse_number();
        switch (num.kind) {
          case NumberKind::I64:
            found = "integer `" + std::to_string(num.i) + "`";
            break;
          case NumberKind::U64:
            found = "integer `" + std::to_string(num.u) + "`";
            break;
          case NumberKind::F64:
            found = "floating point `" + format_plain_double(num.d) + "`";
            break;
        }
        break;
      }
      fail_at(pos_, "expected value");
  }
  fail_here("invalid type: " + found + ", expected " + std::string(expected));
}

bool Reader::read_null() {
  if (peek() != 'n') return false;
  parse_literal("ull");
  return true;
}

bool Reader::read_bool(std::string_view expected) {
  int c = peek();
  if (c == 't') {
    parse_literal("rue");
    return true;
  }
  if (c == 'f') {
    parse_literal("alse");
    return false;
  }
  fail_invalid_type(expected);
}

std::string Reader::read_string(std::string_view expected) {
  if (peek() != '"') fail_invalid_type(expected);
  return std::string(parse_string_view());
}

std::int64_t Reader::read_i64(std::string_view expected) {
  int c = peek();
  if (c != '-' && !is_digit(static_cast<char>(c))) fail_invalid_type(expected);
  std::size_t start = pos_;
  Number num = parse_number();
  if (num.kind == NumberKind::I64) return num.i;
  if (num.negative_zero) return 0;
  if (num.kind == NumberKind::U64) {
    fail_here("invalid value: integer `" + std::to_string(num.u) + "`, expected " +
              std::string(expected));
  }
  pos_ = start;
  fail_invalid_type(expected);
}

std::uint64_t Reader::read_u64(std::string_view expected) {
  int c = peek();
  if (c != '-' && !is_digit(static_cast<char>(c))) fail_invalid_type(expected);
  std::size_t start = pos_;
  Number num = parse_number();
  if (num.kind == NumberKind::U64) return num.u;
  if (num.negative_zero) return 0;
  if (num.kind == NumberKind::I64) {
    if (num.i >= 0) return static_cast<std::uint64_t>(num.i);
    fail_here("invalid value: integer `" + std::to_string(num.i) + "`, expected " +
              std::string(expected));
  }
  pos_ = start;
  fail_invalid_type(expected);
}

double Reader::read_f64(std::string_view expected) {
  int c = peek();
  if (c != '-' && !is_digit(static_cast<char>(c))) fail_invalid_type(expected);
  Number num = parse_number();
  switch (num.kind) {
    case NumberKind::I64:
      return static_cast<double>(num.i);
    case NumberKind::U64:
      return static_cast<double>(num.u);
    case NumberKind::F64:
      return num.d;
  }
  return num.d;
}

value parse(std::string_view text) {
  Reader r(text);
  value v = r.read_value();
  r.expect_end();
  return v;
}

}  // namespace openrpc::json
