#include "numbers.hpp"

#include <openrpc/json/reader.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace openrpc::json {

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

void Reader::skip_number(Check check) {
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
  if (check == Check::Checked && magnitude > 308) {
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

}  // namespace openrpc::json
