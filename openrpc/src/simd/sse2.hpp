#pragma once
// The SSE2 form of the byte lanes of forms.hpp, which includes it only where the processor has
// SSE2.

#include <emmintrin.h>

namespace openrpc::simd {

struct Sse2 {
  using Lanes = __m128i;

  [[gnu::always_inline]] static Lanes load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  [[gnu::always_inline]] static Lanes equal(Lanes w, char c) {
    return _mm_cmpeq_epi8(w, _mm_set1_epi8(c));
  }
  [[gnu::always_inline]] static Lanes below(Lanes w, char c) {
    return _mm_cmplt_epi8(w, _mm_set1_epi8(c));
  }
  [[gnu::always_inline]] static Lanes above(Lanes w, char c) {
    return _mm_cmpgt_epi8(w, _mm_set1_epi8(c));
  }
  [[gnu::always_inline]] static Lanes with_bits(Lanes w, char c) {
    return _mm_or_si128(w, _mm_set1_epi8(c));
  }
  [[gnu::always_inline]] static Lanes either(Lanes a, Lanes b) { return _mm_or_si128(a, b); }
  [[gnu::always_inline]] static unsigned bits(Lanes w) {
    return static_cast<unsigned>(_mm_movemask_epi8(w));
  }
};

}  // namespace openrpc::simd
