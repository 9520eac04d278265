#include "printer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vexa_cli {

namespace {

// Outside its strings checked JSON holds no byte below 0x21 but white space, and none above 0x7f.
bool is_space(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Where the text stands between two steps: inside a string or not, and just after a backslash
// there.
struct ScanState {
  bool in_string = false;
  bool escaped = false;
};

// Writes out the run of text up to `p` unless it is empty; the next run starts at `next`.
void end_run(const char*& run, const char* p, const char* next, Output& out) {
  if (p > run) out.write(std::string_view(run, static_cast<std::size_t>(p - run)));
  run = next;
}

// One byte at a time: the bytes [p, last) with the state carried in and out.
void scan_bytes(const char* p, const char* last, ScanState& state, const char*& run, Output& out) {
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
    } else if (is_space(c)) {
      end_run(run, p, p + 1, out);
    }
  }
}

#if defined(__SSE2__)
// Bit k set where byte k of the 64 from p is `c`, or, with `c` 0, where it is below 0x21 (white
// space outside strings; a byte above 0x7f, inside one, reads as negative and is set too, which
// only strings hold).
template <char C>
std::uint64_t bits64(const char* p) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i w;
    std::memcpy(&w, p + 16 * i, sizeof w);
    const __m128i hits =
        C == 0 ? _mm_cmplt_epi8(w, _mm_set1_epi8(0x21)) : _mm_cmpeq_epi8(w, _mm_set1_epi8(C));
    bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * i);
  }
  return bits;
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
#endif

}  // namespace

void write_compact_json(std::string_view text, Output& out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const char* run = p;
  ScanState state;
#if defined(__SSE2__)
  // 64 bytes a step: where the step holds no backslash, the bytes inside strings follow from
  // its quotes alone, and the white space outside them from that in a few operations.
  for (; end - p >= 64; p += 64) {
    if (state.escaped || bits64<'\\'>(p) != 0) {
      scan_bytes(p, p + 64, state, run, out);
      continue;
    }
    std::uint64_t inside = prefix_xor(bits64<'"'>(p));
    if (state.in_string) inside = ~inside;
    state.in_string = (inside >> 63) != 0;
    for (std::uint64_t spaces = bits64<0>(p) & ~inside; spaces != 0; spaces &= spaces - 1) {
      const char* at = p + __builtin_ctzll(spaces);
      end_run(run, at, at + 1, out);
    }
  }
#endif
  scan_bytes(p, end, state, run, out);
  end_run(run, end, end, out);
}

void Printer::json_line(std::string_view text) const {
  write_compact_json(text, *out_);
  out_->write("\n");
}

}  // namespace vexa_cli
