// The forms of the byte scans (src/simd/): every form this build compiles must give the masks
// and the runs that the portable form gives, and the portable form those of the byte rules
// themselves, whichever form the build chose.

#include "../src/simd/masks.hpp"
#include "../src/simd/number_run.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace simd = openrpc::simd;

namespace {

// Calls check(form) with a value of each form the build compiles.
template <class Check>
void for_each_form(Check check) {
  std::apply([&](auto... form) { (check(form), ...); }, simd::CompiledForms{});
}

using Window = std::array<char, 16>;

// Windows that hold every byte value in every lane, and windows of bytes that the scans treat
// alike or apart, side by side in every order.
std::vector<Window> windows() {
  std::vector<Window> out;
  for (int b = 0; b < 256; ++b) {
    Window w;
    for (int k = 0; k < 16; ++k) w[static_cast<std::size_t>(k)] = static_cast<char>(b + 37 * k);
    out.push_back(w);
  }
  const std::string edges("\x00\x01\x1f\x20\x21\"\\,-.09:[]{}az\x7f\x80\xbf\xff", 24);
  std::mt19937 random(11);
  std::uniform_int_distribution<std::size_t> pick(0, edges.size() - 1);
  for (int n = 0; n < 4000; ++n) {
    Window w;
    for (char& c : w) c = edges[pick(random)];
    out.push_back(w);
  }
  return out;
}

// Bit k set where byte k of w passes `rule`.
template <class Rule>
unsigned by_bytes(const Window& w, Rule rule) {
  unsigned mask = 0;
  for (std::size_t k = 0; k < w.size(); ++k) {
    if (rule(static_cast<unsigned char>(w[k]))) mask |= 1u << k;
  }
  return mask;
}

// Every mask of masks.hpp in the form F, in one order.
template <class F>
std::vector<unsigned> masks(const char* p) {
  return {simd::string_stops<F>(p),     simd::quotes_or_backslashes<F>(p),
          simd::scalar_ends<F>(p),      simd::quotes_or_brackets<F>(p),
          simd::non_digits<F>(p),       simd::high_bytes<F>(p),
          simd::equal_bytes<F>(p, ','), simd::equal_bytes<F>(p, '0'),
          simd::checked_spaces<F>(p)};
}

std::vector<unsigned> rules(const Window& w) {
  return {
      by_bytes(w, [](unsigned c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }),
      by_bytes(w, [](unsigned c) { return c == '"' || c == '\\'; }),
      by_bytes(
          w, [](unsigned c) { return c == ',' || c == '}' || c == ']' || c <= ' ' || c >= 0x80; }),
      by_bytes(w,
               [](unsigned c) { return c == '"' || c == '[' || c == ']' || c == '{' || c == '}'; }),
      by_bytes(w, [](unsigned c) { return c < '0' || c > '9'; }),
      by_bytes(w, [](unsigned c) { return c >= 0x80; }),
      by_bytes(w, [](unsigned c) { return c == ','; }),
      by_bytes(w, [](unsigned c) { return c == '0'; }),
      by_bytes(w, [](unsigned c) { return c <= ' ' || c >= 0x80; })};
}

TEST(SimdFormsTest, EveryFormGivesTheMasksOfTheByteRules) {
  for (const Window& w : windows()) {
    const std::vector<unsigned> portable = masks<simd::Portable>(w.data());
    ASSERT_EQ(portable, rules(w)) << std::string(w.data(), w.size());
    for_each_form([&](auto form) {
      EXPECT_EQ(masks<decltype(form)>(w.data()), portable) << std::string(w.data(), w.size());
    });
    if (HasFailure()) return;
  }
}

// Arrays of plain numbers as an embedding holds them, with one byte changed at each place in
// turn to something a plain number run does not take (or does).
std::vector<std::string> number_texts() {
  std::string sound;
  for (int i = 0; i < 40; ++i) sound += i % 3 == 0 ? ",-0.0123" : i % 3 == 1 ? ",17" : ",0.5";
  sound += "]";
  std::vector<std::string> out{sound};
  for (const char c : {'e', '-', '.', '0', ' ', ']', 'x', ','}) {
    for (std::size_t at = 1; at < sound.size() - 1; ++at) {
      std::string text = sound;
      text[at] = c;
      out.push_back(text);
    }
  }
  return out;
}

TEST(SimdFormsTest, EveryFormRunsAsFarAsThePortableOne) {
  const simd::NumberRun avx2 = simd::avx2_number_run();
  for (const std::string& text : number_texts()) {
    const char* const end = text.data() + text.size();
    for (const char* p = text.data(); p < end; ++p) {
      if (*p != ',') continue;
      const char* const portable = simd::number_run<simd::LaneClasses<simd::Portable>>(p, end);
      for_each_form([&](auto form) {
        EXPECT_EQ(simd::number_run<simd::LaneClasses<decltype(form)>>(p, end), portable)
            << text << " from " << p - text.data();
      });
      if (avx2) {
        EXPECT_EQ(avx2(p, end), portable) << text << " from " << p - text.data();
      }
      EXPECT_EQ(simd::skip_number_run(p, end), portable) << text << " from " << p - text.data();
    }
  }
}

// What the run takes: sound items up to the last ',' of each 64 bytes, never a fault.
TEST(SimdFormsTest, TheRunStopsBeforeWhatItDoesNotTake) {
  const std::vector<std::string> texts = number_texts();
  const std::string& sound = texts.front();
  const char* const end = sound.data() + sound.size();
  const char* const reached = simd::number_run(sound.data(), end);
  EXPECT_EQ(*reached, ',');
  EXPECT_LE(end - reached, 64 + 8);
  for (const char c : {'e', ' ', 'x'}) {
    for (std::size_t at = 1; at + 70 < sound.size(); ++at) {
      std::string text = sound;
      text[at] = c;
      const char* const stop = simd::number_run(text.data(), text.data() + text.size());
      EXPECT_LE(stop - text.data(), static_cast<std::ptrdiff_t>(at)) << text;
    }
  }
}

}  // namespace
