#include "number_run.hpp"

#if defined(OPENRPC_SIMD_AVX2)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace openrpc::simd {

#if defined(OPENRPC_SIMD_AVX2)
namespace {

// The AVX2 form of LaneClasses, 32 bytes at a time. Not inlined by itself: its AVX2 code can
// only go into a function built for AVX2, run_avx2, which takes in all it calls.
struct Avx2Classes {
  __attribute__((target("avx2"))) static NumberClasses of(const char* p) {
    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i ten = _mm256_set1_epi8(static_cast<char>(0x80 + 10));
    NumberClasses c{};
    for (int i = 0; i < 64; i += 32) {
      const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
      // b is a digit when b - '0', taken unsigned, is below 10.
      c.digit |= at(_mm256_cmpgt_epi8(ten, _mm256_xor_si256(_mm256_sub_epi8(w, zero), flip)), i);
      c.comma |= at(_mm256_cmpeq_epi8(w, _mm256_set1_epi8(',')), i);
      c.minus |= at(_mm256_cmpeq_epi8(w, _mm256_set1_epi8('-')), i);
      c.point |= at(_mm256_cmpeq_epi8(w, _mm256_set1_epi8('.')), i);
      c.zero |= at(_mm256_cmpeq_epi8(w, zero), i);
    }
    return c;
  }

 private:
  // The mask of the 32 bytes from byte i of the 64.
  __attribute__((target("avx2"))) static std::uint64_t at(__m256i m, int i) {
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(m))} << i;
  }
};

__attribute__((target("avx2"), flatten)) const char* run_avx2(const char* p, const char* end) {
  return number_run<Avx2Classes>(p, end);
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

NumberRun avx2_number_run() {
  return have_avx2() ? run_avx2 : nullptr;
}

const char* skip_number_run(const char* p, const char* end) {
  return have_avx2() ? run_avx2(p, end) : number_run(p, end);
}

#else

NumberRun avx2_number_run() {
  return nullptr;
}

const char* skip_number_run(const char* p, const char* end) {
  return number_run(p, end);
}

#endif

}  // namespace openrpc::simd
