/*
 * Finds where text stops being valid UTF-8, words that fault, and makes a repaired copy. Both
 * loops lean on decode_utf8, whose step gives the verdict and the distance to advance; check_utf8
 * puts ASCII skips in front of it and stops at the first fault, while to_utf8_lossy goes on to the
 * end.
 */
#include <openrpc/json/utf8.hpp>

#include "../simd/masks.hpp"

namespace openrpc::json {

std::optional<Utf8Fault> check_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Plain ASCII runs dominate: skip them 32 bytes at a time, then eight.
    while (i + 32 <= bytes.size()) {
      const char* const at = bytes.data() + i;
      if (simd::high_bytes(at) | simd::high_bytes(at + 16)) break;
      i += 32;
    }
    while (i + 8 <= bytes.size()) {
      unsigned long long w;
      __builtin_memcpy(&w, bytes.data() + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    // The skips may have consumed the rest, and decode_utf8 needs an index inside the text.
    if (i >= bytes.size()) break;
    const Utf8Step step = decode_utf8(bytes, i);
    if (!step.valid) {
      if (step.truncated) return Utf8Fault{i, std::nullopt};
      return Utf8Fault{i, step.length};
    }
    i += step.length;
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
    const Utf8Step step = decode_utf8(bytes, i);
    if (step.valid) {
      out.append(bytes.data() + i, step.length);
    } else {
      // The three bytes of U+FFFD, so the result can outgrow the reserved size.
      out += "\xEF\xBF\xBD";
    }
    i += step.length;
  }
  return out;
}

}  // namespace openrpc::json
