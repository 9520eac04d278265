#pragma once
// UTF-8: the one decoder every reader of UTF-8 in the program uses, its encoder, and the checks
// built on them with the "maximal subpart" counting of invalid sequences.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace openrpc::json {

// One step of decoding at bytes[at] (at < bytes.size()).
struct Utf8Step {
  char32_t value = 0;      // the scalar value; 0 when invalid
  std::size_t length = 1;  // bytes taken: the scalar value's, or the maximal invalid subpart's
  bool valid = true;
  bool truncated = false;  // invalid only because the text ended inside the sequence
};

// Decodes the scalar value that starts at bytes[at]. An invalid sequence takes its maximal
// subpart (1 to 3 bytes), the part that a replacement character stands for.
inline Utf8Step decode_utf8(std::string_view bytes, std::size_t at) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = b(at);
  if (lead < 0x80) return {lead, 1, true, false};
  std::size_t need;
  char32_t scalar;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    scalar = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    scalar = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;  // no overlong forms
    if (lead == 0xED) hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    scalar = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;  // no overlong forms
    if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {0, 1, false, false};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (at + k >= bytes.size()) return {0, k, false, true};
    const unsigned char next = b(at + k);
    const bool fits = k == 1 ? (next >= lo && next <= hi) : (next >= 0x80 && next <= 0xBF);
    if (!fits) return {0, k, false, false};
    scalar = (scalar << 6) | (next & 0x3F);
  }
  return {scalar, need, true, false};
}

// Appends the UTF-8 encoding of the scalar value `cp`.
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct Utf8Fault {
  std::size_t valid_up_to;  // length of the valid prefix
  std::optional<std::size_t>
      length;  // length of the invalid sequence; none when truncated at the end
};

std::optional<Utf8Fault> check_utf8(std::string_view bytes);

// "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}".
std::string describe(const Utf8Fault& fault);

inline bool is_valid_utf8(std::string_view bytes) {
  return !check_utf8(bytes);
}

// The text with one U+FFFD in place of each maximal invalid subpart.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace openrpc::json
