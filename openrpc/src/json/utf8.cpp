#include "json/utf8.hpp"

namespace openrpc::json {

namespace {

// Decodes one sequence at s[i]. Returns its length when valid; otherwise sets `bad` to the
// length of the maximal subpart (1 to 3) and `truncated` when the text ended inside a sequence
// that was valid so far.
std::size_t step(std::string_view s, std::size_t i, std::size_t& bad, bool& truncated) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  truncated = false;
  if (c < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) {
      truncated = true;
      bad = k;
      return 0;
    }
    const unsigned char x = b(i + k);
    const bool ok = k == 1 ? (x >= lo && x <= hi) : (x >= 0x80 && x <= 0xBF);
    if (!ok) {
      bad = k;
      return 0;
    }
  }
  return need;
}

}  // namespace

std::optional<Utf8Fault> check_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII runs dominate: skip them eight bytes at a time.
    while (i + 8 <= bytes.size()) {
      unsigned long long w;
      __builtin_memcpy(&w, bytes.data() + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= bytes.size()) break;
    std::size_t bad = 0;
    bool truncated = false;
    std::size_t n = step(bytes, i, bad, truncated);
    if (n == 0) {
      if (truncated) return Utf8Fault{i, std::nullopt};
      return Utf8Fault{i, bad};
    }
    i += n;
  }
  return std::nullopt;
}

std::string describe(const Utf8Fault& fault) {
  if (!fault.length) {
    return "incomplete utf-8 byte sequence from index " + std::to_string(fault.valid_up_to);
  }
  return "invalid utf-8 sequence of " + std::to_string(*fault.length) + " bytes from index " +
         std::to_string(fault.valid_up_to);
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t bad = 0;
    bool truncated = false;
    std::size_t n = step(bytes, i, bad, truncated);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += bad;
    } else {
      out.append(bytes.data() + i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace openrpc::json
