#include "json/number_run.hpp"

#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OPENRPC_NUMBER_RUN 1
#endif

namespace openrpc::json {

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

// Asked once, while the program starts (the features are read first, whatever the order of
// the starting code).
const bool kHaveAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();

}  // namespace

const char* skip_number_run(const char* p, const char* end) {
  return kHaveAvx2 ? run_avx2(p, end) : p;
}

#else

const char* skip_number_run(const char* p, const char*) {
  return p;
}

#endif

}  // namespace openrpc::json
