#include <vexa_embedder/cli/commands/number_format.hpp>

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
  for (int k = 0; k < 100; ++k) {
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
  return guess + (u >= kLeast[guess] ? 1 : 0);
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

char* write_ranked_line(char* p, const RankText& rank, std::string_view id, double score) {
  const std::string_view shown = rank.text();
  std::memcpy(p, shown.data(), shown.size());
  p += shown.size();
  p = write_text(p, ". ");
  std::memcpy(p, id.data(), id.size());
  p += id.size();
  p = write_text(p, " (score: ");
  char* const end = write_fixed_small<4>(p, score);
  p = end ? end : write_fixed(p, score, 4);
  return write_text(p, ")\n");
}

}  // namespace vexa_cli::number_format
