#include "number_format.hpp"

#include <openrpc/json/checked.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vexa_cli::number_format {

namespace {

constexpr std::array<unsigned, 5> kPow10{1, 10, 100, 1000, 10000};
constexpr std::array<unsigned, 5> kPow5{1, 5, 25, 125, 625};

// "00" to "99", two characters each.
constexpr auto kPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t k = 0; k < 100; ++k) {
    pairs[2 * k] = static_cast<char>('0' + k / 10);
    pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
  }
  return pairs;
}();

// Writes the two digits of k (below 100) at p.
void write_pair(char* p, unsigned k) {
  std::memcpy(p, kPairs.data() + 2 * k, 2);
}

// The number of decimal digits of u.
int digit_count(std::uint64_t u) {
  // least[n]: the least number of n + 1 digits.
  static constexpr std::array<std::uint64_t, 20> kLeast = [] {
    std::array<std::uint64_t, 20> least{};
    std::uint64_t p = 10;
    for (std::size_t n = 1; n < least.size(); ++n, p *= 10) least[n] = p;
    return least;
  }();
  // From the bit length: 1233 / 4096 is just above log10(2).
  const int bits = 64 - __builtin_clzll(u | 1);
  const int guess = (bits * 1233) >> 12;
  return guess + (u >= kLeast[static_cast<std::size_t>(guess)] ? 1 : 0);
}

// Writes u in decimal at p (room for 20 bytes) and returns the end.
[[gnu::always_inline]] inline char* write_unsigned(char* p, std::uint64_t u) {
  if (u < 10) {
    *p = static_cast<char>('0' + u);
    return p + 1;
  }
  char* const end = p + digit_count(u);
  char* q = end;
  // Below 2^32 (ranks, whole parts of scores) 32-bit arithmetic does.
  for (auto small = static_cast<std::uint32_t>(u); u == small;) {
    while (small >= 100) {
      q -= 2;
      write_pair(q, small % 100);
      small /= 100;
    }
    if (small >= 10) {
      write_pair(q - 2, small);
    } else {
      q[-1] = static_cast<char>('0' + small);
    }
    return end;
  }
  while (u >= 100) {
    q -= 2;
    write_pair(q, static_cast<unsigned>(u % 100));
    u /= 100;
  }
  if (u >= 10) {
    write_pair(q - 2, static_cast<unsigned>(u));
  } else {
    q[-1] = static_cast<char>('0' + u);
  }
  return end;
}

// Fixed point with 1 to 4 decimals for magnitudes below 2^53, in integer arithmetic: the value is
// m / 2^shift exactly, so m * 10^decimals / 2^shift is the scaled value, and its remainder
// decides the rounding exactly (ties to even, as printf does). Writes at most 18 + Decimals bytes
// at `p` and returns their end, or nullptr where it does not apply.
template <int Decimals>
[[gnu::always_inline]] inline char* write_fixed_small(char* p, double v) {
  static_assert(Decimals >= 1 && Decimals <= 4);
  constexpr unsigned kScale = kPow10[Decimals];
  const double a = std::fabs(v);
  if (!(a < 9007199254740992.0)) return nullptr;  // 2^53, infinities and NaN
  // a = m / 2^shift exactly, from the bits; shift >= 0 below 2^53.
  std::uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const int biased = static_cast<int>(bits >> 52);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int shift;
  if (biased == 0) {
    shift = 1074;  // subnormal
  } else {
    m |= std::uint64_t{1} << 52;
    shift = 1075 - biased;
  }
  std::uint64_t whole;
  unsigned part;
  // With 10^d = 5^d * 2^d, the scaled value is m * 5^d / 2^(shift - d), and m * 5^d < 2^63:
  // 64-bit arithmetic does unless the value is large.
  const int s = shift - Decimals;
  const std::uint64_t scaled = m * kPow5[Decimals];
  if (s > 0) {
    std::uint64_t q = 0;
    if (s < 64) {
      q = scaled >> s;
      const std::uint64_t rem = scaled & ((std::uint64_t{1} << s) - 1);
      const std::uint64_t half = std::uint64_t{1} << (s - 1);
      if (rem > half || (rem == half && (q & 1))) ++q;
    }
    // From s = 64 on, the scaled value is below half of one unit and rounds to 0.
    whole = q / kScale;
    part = static_cast<unsigned>(q % kScale);
  } else {
    // At least 2^(52 - d): the scaled value is a whole number below 2^67.
    const unsigned __int128 q = static_cast<unsigned __int128>(scaled) << -s;
    whole = static_cast<std::uint64_t>(q / kScale);
    part = static_cast<unsigned>(q % kScale);
  }
  if (std::signbit(v)) *p++ = '-';
  p = write_unsigned(p, whole);
  *p++ = '.';
  for (int k = Decimals; k >= 2; k -= 2) {
    write_pair(p + k - 2, part % 100);
    part /= 100;
  }
  if (Decimals % 2) *p = static_cast<char>('0' + part);
  return p + Decimals;
}

char* write_fixed_small(char* p, double v, int decimals) {
  switch (decimals) {
    case 1:
      return write_fixed_small<1>(p, v);
    case 2:
      return write_fixed_small<2>(p, v);
    case 3:
      return write_fixed_small<3>(p, v);
    case 4:
      return write_fixed_small<4>(p, v);
    default:
      return nullptr;
  }
}

// The largest double has 309 digits before the point; with a sign, the point and 20 decimals
// its fixed form takes 331 bytes.
constexpr std::size_t kFixedRoom = 340;

// Writes `v` as append_fixed does at `p`, which has room for kFixedRoom bytes.
char* write_fixed(char* p, double v, int decimals) {
  if (char* end = write_fixed_small(p, v, decimals)) return end;
  return std::to_chars(p, p + kFixedRoom, v, std::chars_format::fixed, decimals).ptr;
}

// Writes `v` in decimal at `p` (room for 20 bytes) and returns the end.
char* write_signed(char* p, std::int64_t v) {
  if (v < 0) *p++ = '-';
  return write_unsigned(p,
                        v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
}

// Copies n bytes from s to p with a few moves of a fixed size where n is small: a call to memcpy
// of a size known only at run time costs more than the short ids it copies.
[[gnu::always_inline]] inline void copy_short(char* p, const char* s, std::size_t n) {
  const auto move = [&](std::size_t at, auto word) {
    std::memcpy(&word, s + at, sizeof word);
    std::memcpy(p + at, &word, sizeof word);
  };
  if (n > 16) {
    std::memcpy(p, s, n);
  } else if (n >= 8) {
    move(0, std::uint64_t{});
    move(n - 8, std::uint64_t{});
  } else if (n >= 4) {
    move(0, std::uint32_t{});
    move(n - 4, std::uint32_t{});
  } else if (n > 0) {
    p[0] = s[0];
    p[n / 2] = s[n / 2];
    p[n - 1] = s[n - 1];
  }
}

template <std::size_t N>
char* write_text(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

}  // namespace

void append_fixed(std::string& out, double v, int decimals) {
  char buffer[kFixedRoom];
  out.append(buffer, write_fixed(buffer, v, decimals));
}

void append_padded(std::string& out, std::int64_t v, int width) {
  char digits[24];
  const auto length = static_cast<std::size_t>(write_signed(digits, v) - digits);
  if (length < static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width) - length, ' ');
  }
  out.append(digits, length);
}

RankText::RankText(std::size_t rank) {
  chars_.fill(' ');
  std::memcpy(chars_.data() + kChars, ". ", 2);
  char digits[24];
  const auto length = static_cast<std::size_t>(write_unsigned(digits, rank) - digits);
  first_ = kChars - length;
  std::memcpy(chars_.data() + first_, digits, length);
}

void RankText::next() {
  std::size_t i = kChars - 1;
  while (i >= first_ && chars_[i] == '9') chars_[i--] = '0';
  if (i < first_) {
    chars_[i] = '1';
    first_ = i;
  } else {
    ++chars_[i];
  }
}

// Whether the n bytes at p (at most 16) hold an 'e' or an 'E', in a few loads of a fixed size.
[[gnu::always_inline]] inline bool has_exponent_letter(const char* p, std::size_t n) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  // The bytes of w that are 'e' or 'E', as their high bits (the lowest one exact).
  const auto letters = [](std::uint64_t w) {
    w = (w | ones * 0x20) ^ (ones * 'e');
    return (w - ones) & ~w & (ones * 0x80);
  };
  if (n >= 8) {
    std::uint64_t first;
    std::uint64_t last;
    std::memcpy(&first, p, 8);
    std::memcpy(&last, p + n - 8, 8);
    return (letters(first) | letters(last)) != 0;
  }
  if (n >= 4) {
    std::uint32_t first;
    std::uint32_t last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    return letters(first | std::uint64_t{last} << 32) != 0;
  }
  for (std::size_t k = 0; k < n; ++k) {
    if ((p[k] | 0x20) == 'e') return true;
  }
  return false;
}

// Writes the checked JSON number `number` with 4 decimals as write_fixed writes its nearest double,
// straight from its digits where they decide the rounding, or returns nullptr. They do for a
// number without exponent whose whole digits and 5 decimals make at most 15 digits, unless it lies
// exactly halfway between two results: decimals of up to 15 digits are distinct doubles, in the
// same order, so the nearest double lies on the same side of each halfway point as the number
// itself (a double on the far side would be nearer to that point than the point's own nearest
// double).
[[gnu::always_inline]] inline char* write_fixed4_of_digits(char* p, std::string_view number) {
  const char* s = number.data();
  const char* const end = s + number.size();
  const bool negative = *s == '-';
  s += negative;
  const char* const whole_start = s;
  std::uint64_t scaled = 0;
  while (s < end && static_cast<unsigned>(*s - '0') < 10)
    scaled = scaled * 10 + static_cast<unsigned>(*s++ - '0');
  const std::ptrdiff_t whole_digits = s - whole_start;
  const char* decimals = s;
  std::ptrdiff_t count = 0;
  if (s < end && *s == '.') {
    // The decimals of a checked number run to its exponent or to its end.
    decimals = s + 1;
    count = end - decimals;
    if (count > 15 || has_exponent_letter(decimals, static_cast<std::size_t>(count))) {
      return nullptr;
    }
    s = end;
  }
  if (s != end || whole_digits + std::max<std::ptrdiff_t>(count, 5) > 15) return nullptr;
  if (count >= 4) {
    scaled = scaled * 10000 + static_cast<unsigned>(decimals[0] - '0') * 1000 +
             static_cast<unsigned>(decimals[1] - '0') * 100 +
             static_cast<unsigned>(decimals[2] - '0') * 10 +
             static_cast<unsigned>(decimals[3] - '0');
  } else {
    for (std::ptrdiff_t k = 0; k < 4; ++k)
      scaled = scaled * 10 + static_cast<unsigned>(k < count ? decimals[k] - '0' : 0);
  }
  if (count > 4) {
    // The digits past the fourth decimal: above one half rounds up, below it down.
    bool up = decimals[4] > '5';
    if (decimals[4] == '5') {
      up = std::any_of(decimals + 5, decimals + count, [](char c) { return c != '0'; });
      if (!up) return nullptr;  // exactly halfway: the double's own value decides
    }
    scaled += up;
  }
  if (negative) *p++ = '-';
  p = write_unsigned(p, scaled / 10000);
  *p++ = '.';
  const auto part = static_cast<unsigned>(scaled % 10000);
  write_pair(p, part / 100);
  write_pair(p + 2, part % 100);
  return p + 4;
}

char* write_ranked_line(char* p, const RankText& rank, std::string_view id,
                        std::string_view score) {
  p = rank.write_with_dot(p);
  copy_short(p, id.data(), id.size());
  p += id.size();
  p = write_text(p, " (score: ");
  if (score.empty()) {
    p = write_text(p, "0.0000");
  } else if (char* const end = write_fixed4_of_digits(p, score)) {
    p = end;
  } else {
    p = write_fixed(p, openrpc::json::number_from_text(score), 4);
  }
  return write_text(p, ")\n");
}

}  // namespace vexa_cli::number_format
