#include "cli/commands/views.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vexa_cli::views {

namespace checked = openrpc::json::checked;

std::optional<std::string_view> member(std::string_view section, std::string_view key) {
  return checked::member(section, key);
}

std::optional<std::int64_t> integer(std::optional<std::string_view> v) {
  return v ? checked::integer(*v) : std::nullopt;
}

std::optional<double> number(std::optional<std::string_view> v) {
  return v ? checked::number(*v) : std::nullopt;
}

std::optional<std::string> text(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  std::string scratch;
  auto s = checked::string(*v, scratch);
  if (!s) return std::nullopt;
  return std::string(*s);
}

namespace {

// Fixed point with 1 to 4 decimals for magnitudes below 2^53, in integer arithmetic: the value is
// m / 2^shift exactly, so m * 10^decimals / 2^shift is the scaled value, and its remainder
// decides the rounding exactly (ties to even, as printf does). False where it does not apply.
bool append_fixed_small(std::string& out, double v, int decimals) {
  static constexpr std::array<unsigned, 5> kPow10{1, 10, 100, 1000, 10000};
  if (decimals < 1 || decimals > 4 || !std::isfinite(v)) return false;
  const double a = std::fabs(v);
  if (a >= 9007199254740992.0) return false;  // 2^53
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
  const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPow10[decimals];
  unsigned __int128 q = 0;
  if (shift <= 0) {
    q = scaled << -shift;
  } else if (shift < 128) {
    q = scaled >> shift;
    const unsigned __int128 rem = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rem > half || (rem == half && (q & 1))) ++q;
  }
  // Past 2^127 the scaled value (below 2^67) rounds to 0.
  std::uint64_t whole;
  unsigned part;
  if (q >> 64 == 0) {  // the common case, without a 128-bit division
    const auto q64 = static_cast<std::uint64_t>(q);
    whole = q64 / kPow10[decimals];
    part = static_cast<unsigned>(q64 % kPow10[decimals]);
  } else {
    whole = static_cast<std::uint64_t>(q / kPow10[decimals]);
    part = static_cast<unsigned>(q % kPow10[decimals]);
  }
  char buffer[32];
  char* p = buffer;
  if (std::signbit(v)) *p++ = '-';
  p = std::to_chars(p, buffer + sizeof buffer, whole).ptr;
  *p++ = '.';
  for (int k = decimals - 1; k >= 0; --k) {
    p[k] = static_cast<char>('0' + part % 10);
    part /= 10;
  }
  p += decimals;
  out.append(buffer, p);
  return true;
}

}  // namespace

void append_fixed(std::string& out, double v, int decimals) {
  if (append_fixed_small(out, v, decimals)) return;
  // The largest double has 309 digits before the point; reports use at most 4 decimals.
  char buffer[340];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  out.append(buffer, end);
}

void append_padded(std::string& out, std::int64_t v, int width) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  const auto length = static_cast<std::size_t>(end - digits);
  if (length < static_cast<std::size_t>(width)) {
    out.append(static_cast<std::size_t>(width) - length, ' ');
  }
  out.append(digits, length);
}

std::string fixed(double v, int decimals) {
  std::string out;
  append_fixed(out, v, decimals);
  return out;
}

void append_ranked_line(std::string& out, std::size_t rank, std::string_view id, double score) {
  append_padded(out, static_cast<std::int64_t>(rank), 2);
  out += ". ";
  out += id;
  out += " (score: ";
  append_fixed(out, score, 4);
  out += ")\n";
}

void append_ranked_hit(std::string& out, std::size_t rank, std::string_view hit) {
  static constexpr std::array<std::string_view, 2> kKeys{"id", "score"};
  std::array<std::optional<std::string_view>, 2> found;
  checked::members(hit, kKeys, found);
  std::string scratch;
  std::optional<std::string_view> id =
      found[0] ? checked::string(*found[0], scratch) : std::nullopt;
  std::optional<double> score = found[1] ? checked::number(*found[1]) : std::nullopt;
  append_ranked_line(out, rank, id.value_or("?"), score.value_or(0.0));
}

}  // namespace vexa_cli::views
