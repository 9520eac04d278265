#include <openrpc/json/writer.hpp>

#include "../simd/masks.hpp"
#include "characters.hpp"

#include <cstddef>
#include <cstdint>

namespace openrpc::json {

namespace {

// Where the text stands between two steps: inside a string or not, and just after a backslash
// there.
struct ScanState {
  bool in_string = false;
  bool escaped = false;
};

// Hands over the run of text up to `p` unless it is empty; the next run starts at `next`.
void end_run(const char*& run, const char* p, const char* next, CompactRuns& out) {
  if (p > run) out.piece(std::string_view(run, static_cast<std::size_t>(p - run)));
  run = next;
}

// One byte at a time: the bytes [p, last) with the state carried in and out.
void scan_bytes(const char* p, const char* last, ScanState& state, const char*& run,
                CompactRuns& out) {
  for (; p < last; ++p) {
    const char c = *p;
    if (state.in_string) {
      if (state.escaped) {
        state.escaped = false;
      } else if (c == '\\') {
        state.escaped = true;
      } else if (c == '"') {
        state.in_string = false;
      }
    } else if (c == '"') {
      state.in_string = true;
    } else if (is_checked_ws(c)) {
      end_run(run, p, p + 1, out);
    }
  }
}

// Bit k set where byte k of the 64 from p is in the class that `mask` takes sixteen at a time.
template <class Mask>
std::uint64_t bits64(const char* p, Mask mask) {
  return std::uint64_t{mask(p)} | std::uint64_t{mask(p + 16)} << 16 |
         std::uint64_t{mask(p + 32)} << 32 | std::uint64_t{mask(p + 48)} << 48;
}

// Bit k set where an odd number of the bits 0..k of `x` are set.
std::uint64_t prefix_xor(std::uint64_t x) {
  x ^= x << 1;
  x ^= x << 2;
  x ^= x << 4;
  x ^= x << 8;
  x ^= x << 16;
  x ^= x << 32;
  return x;
}

}  // namespace

void write_compact(std::string_view text, CompactRuns& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;
  ScanState state;
  // 64 bytes a step: where the step holds no backslash, the bytes inside strings follow from
  // its quotes alone, and the white space outside them from that in a few operations.
  for (; end - p >= 64; p += 64) {
    if (state.escaped || bits64(p, [](const char* at) { return simd::equal_bytes(at, '\\'); })) {
      scan_bytes(p, p + 64, state, run, out);
      continue;
    }
    std::uint64_t inside =
        prefix_xor(bits64(p, [](const char* at) { return simd::equal_bytes(at, '"'); }));
    if (state.in_string) inside = ~inside;
    state.in_string = (inside >> 63) != 0;
    const std::uint64_t spaces =
        bits64(p, [](const char* at) { return simd::checked_spaces(at); }) & ~inside;
    for (std::uint64_t left = spaces; left != 0; left &= left - 1) {
      const char* at = p + __builtin_ctzll(left);
      end_run(run, at, at + 1, out);
    }
  }
  scan_bytes(p, end, state, run, out);
  end_run(run, end, end, out);
}

}  // namespace openrpc::json
