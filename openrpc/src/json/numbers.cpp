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

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#include <immintrin.h>
#define OPENRPC_NUMBER_RUN 1
#endif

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

// ---- runs of plain numbers ------------------------------------------------------------------

#if defined(OPENRPC_NUMBER_RUN)
namespace {

// Bit i of each mask stands for the byte p[1 + i] of the 64 bytes after the ','.
struct Classes {
  std::uint64_t digit, comma, minus, point, zero;
};

__attribute__((target("avx2"))) std::uint64_t bits(__m256i m, int half) {
  return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m))} << (32 * half);
}

__attribute__((target("avx2"))) Classes classify(const char* at) {
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i ten = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
  const __m256i comma = _mm256_set1_epi8(',');
  const __m256i minus = _mm256_set1_epi8('-');
  const __m256i point = _mm256_set1_epi8('.');
  Classes c{};
  for (int half = 0; half < 2; ++half) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * half));
    // b is a digit when b - '0', taken unsigned, is below 10.
    c.digit |= bits(_mm256_cmpgt_epi8(ten, _mm256_xor_si256(_mm256_sub_epi8(w, zero), flip)), half);
    c.comma |= bits(_mm256_cmpeq_epi8(w, comma), half);
    c.minus |= bits(_mm256_cmpeq_epi8(w, minus), half);
    c.point |= bits(_mm256_cmpeq_epi8(w, point), half);
    c.zero |= bits(_mm256_cmpeq_epi8(w, zero), half);
  }
  return c;
}

__attribute__((target("avx2"))) const char* run_avx2(const char* p, const char* end) {
  while (end - p > 64) {
    const Classes c = classify(p + 1);
    if (c.comma == 0) break;
    // The items up to the last ',' of the 64 bytes are checked whole.
    const int last = 63 - __builtin_clzll(c.comma);
    const std::uint64_t inside = (std::uint64_t{1} << last) - 1;
    const std::uint64_t ends = inside | (std::uint64_t{1} << last);
    // The first byte of each item, up to the last ',' (an item that would start there is empty).
    const std::uint64_t starts = ((c.comma << 1) | 1) & ends;
    const std::uint64_t first_digits = (starts & c.digit) | ((starts & c.minus) << 1);
    // The byte just past the digits that follow each point (the carry runs through them).
    const std::uint64_t after_fraction = (c.digit + (c.point << 1)) & ~c.digit;
    const std::uint64_t faults =
        (~(c.digit | c.comma | c.minus | c.point) & inside) |  // any other byte
        (starts & ~(c.digit | c.minus)) |         // an empty item, or one that opens with '.'
        (c.minus & inside & ~starts) |            // a '-' inside an item
        (((c.minus & starts) << 1) & ~c.digit) |  // a '-' without a digit after it
        (((first_digits & c.zero) << 1) & c.digit & inside) |  // a leading zero
        (c.point & inside & ~(c.digit << 1)) |                 // a '.' without a digit before it
        (((c.point & inside) << 1) & ~c.digit) |               // or after it
        (after_fraction & ends & ~c.comma);                    // more than the fraction's digits
    if (faults != 0) break;
    p += 1 + last;
  }
  return p;
}

// Whether the processor has AVX2 and the system keeps its registers, asked the first time a run
// of numbers comes: a command that meets none (most do) never asks. (The compiler's own query
// links a start-up routine that asks the processor many questions, slow in a virtual machine,
// at the start of every command.)
bool have_avx2() {
  static const bool have = [] {
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
    unsigned saved = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(saved), "=d"(high) : "c"(0));
    if ((saved & 6) != 6) return false;  // the system saves the XMM and YMM registers
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
  }();
  return have;
}

}  // namespace

const char* skip_number_run(const char* p, const char* end) {
  return have_avx2() ? run_avx2(p, end) : p;
}

#else

const char* skip_number_run(const char* p, const char*) {
  return p;
}

#endif

}  // namespace openrpc::json
