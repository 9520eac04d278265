#pragma once
// The portable form of the byte lanes of forms.hpp: sixteen bytes as two 64-bit words, each
// test worked out in every byte at once with carries that stay inside the byte, so that it is
// exact in each of them (the form that runs where the processor has no vector form here).

#include <bit>
#include <cstdint>
#include <cstring>

namespace openrpc::simd {

struct Portable {
  // Bytes 0-7 and 8-15 of the sixteen, byte k of a word in its bits 8k to 8k+7. A test's result
  // sets the high bit of each byte that passes and clears it in the others.
  struct Lanes {
    std::uint64_t low;
    std::uint64_t high;
  };

  [[gnu::always_inline]] static Lanes load(const char* p) {
    Lanes w;
    std::memcpy(&w.low, p, 8);
    std::memcpy(&w.high, p + 8, 8);
    if constexpr (std::endian::native == std::endian::big) {
      w.low = __builtin_bswap64(w.low);
      w.high = __builtin_bswap64(w.high);
    }
    return w;
  }

  // The bytes equal to c.
  [[gnu::always_inline]] static Lanes equal(Lanes w, char c) {
    return {zero(w.low ^ spread(c)), zero(w.high ^ spread(c))};
  }

  // The bytes below c (0 < c < 0x80) as signed bytes: those below c and those from 0x80 on.
  [[gnu::always_inline]] static Lanes below(Lanes w, char c) {
    return {below(w.low, c), below(w.high, c)};
  }

  // The bytes above c (0 <= c < 0x7f) as signed bytes: those above c and below 0x80.
  [[gnu::always_inline]] static Lanes above(Lanes w, char c) {
    return {above(w.low, c), above(w.high, c)};
  }

  // The bytes with the bits of c set as well.
  [[gnu::always_inline]] static Lanes with_bits(Lanes w, char c) {
    return {w.low | spread(c), w.high | spread(c)};
  }

  [[gnu::always_inline]] static Lanes either(Lanes a, Lanes b) {
    return {a.low | b.low, a.high | b.high};
  }

  // Bit k set where the high bit of byte k is.
  [[gnu::always_inline]] static unsigned bits(Lanes w) { return bits(w.low) | bits(w.high) << 8; }

 private:
  static constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  static constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  static constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7FULL;

  [[gnu::always_inline]] static constexpr std::uint64_t spread(char c) {
    return kOnes * static_cast<unsigned char>(c);
  }
  // Adding 0x7f to the low seven bits of a byte sets its high bit unless they are all zero.
  [[gnu::always_inline]] static constexpr std::uint64_t zero(std::uint64_t w) {
    return ~(((w & kLows) + kLows) | w) & kHighs;
  }
  [[gnu::always_inline]] static constexpr std::uint64_t below(std::uint64_t w, char c) {
    return (w | ~((w & kLows) + spread(static_cast<char>(0x80 - c)))) & kHighs;
  }
  [[gnu::always_inline]] static constexpr std::uint64_t above(std::uint64_t w, char c) {
    return ~w & ((w & kLows) + spread(static_cast<char>(0x7F - c))) & kHighs;
  }
  // The multiplication moves the high bit of byte k to bit 56 + k; no two of its partial
  // products share a bit, so nothing carries into the top byte.
  [[gnu::always_inline]] static constexpr unsigned bits(std::uint64_t w) {
    return static_cast<unsigned>((((w & kHighs) >> 7) * 0x0102040810204080ULL) >> 56);
  }
};

}  // namespace openrpc::simd
