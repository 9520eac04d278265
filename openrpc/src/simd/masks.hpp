#pragma once
// The classes of bytes that the scans of JSON text look for, sixteen bytes at a time: bit k of
// each mask stands for byte k of the sixteen from p. F is the form (forms.hpp); every caller
// but a test that compares the forms takes the chosen one.

#include "../json/characters.hpp"
#include "forms.hpp"

namespace openrpc::simd {

// The bytes equal to c.
template <class F = Form>
[[gnu::always_inline]] inline unsigned equal_bytes(const char* p, char c) {
  return F::bits(F::equal(F::load(p), c));
}

// What a scan over the characters of a string stops at: a quote, a backslash, a control
// character or a byte from 0x80 on (as signed bytes, both of the last are below 0x20).
template <class F = Form>
[[gnu::always_inline]] inline unsigned string_stops(const char* p) {
  const auto w = F::load(p);
  return F::bits(F::either(F::either(F::equal(w, '"'), F::equal(w, '\\')), F::below(w, 0x20)));
}

// A quote or a backslash: what a scan over the characters of a checked string stops at.
template <class F = Form>
[[gnu::always_inline]] inline unsigned quotes_or_backslashes(const char* p) {
  const auto w = F::load(p);
  return F::bits(F::either(F::equal(w, '"'), F::equal(w, '\\')));
}

// What ends a number or a literal of checked text: a comma, a closing bracket or white space,
// after json::is_checked_ws (taken as signed bytes, which adds the bytes from 0x80 on: none of
// them can follow a number or a literal).
template <class F = Form>
[[gnu::always_inline]] inline unsigned scalar_ends(const char* p) {
  const auto w = F::load(p);
  return F::bits(F::either(F::either(F::equal(w, ','), F::equal(w, '}')),
                           F::either(F::equal(w, ']'), F::below(w, json::kHighestSpace + 1))));
}

// A quote or a bracket. With bit 5 set, '[' and ']' become '{' and '}', and no other byte does.
template <class F = Form>
[[gnu::always_inline]] inline unsigned quotes_or_brackets(const char* p) {
  const auto w = F::load(p);
  const auto folded = F::with_bits(w, 0x20);
  return F::bits(
      F::either(F::equal(w, '"'), F::either(F::equal(folded, '{'), F::equal(folded, '}'))));
}

// Any byte but a digit (the bytes from 0x80 on are below '0' as signed bytes).
template <class F = Form>
[[gnu::always_inline]] inline unsigned non_digits(const char* p) {
  const auto w = F::load(p);
  return F::bits(F::either(F::below(w, '0'), F::above(w, '9')));
}

// White space outside the strings of checked text, after json::is_checked_ws (taken as signed
// bytes, which adds the bytes from 0x80 on: only strings hold those).
template <class F = Form>
[[gnu::always_inline]] inline unsigned checked_spaces(const char* p) {
  return F::bits(F::below(F::load(p), json::kHighestSpace + 1));
}

// The bytes from 0x80 on: none in plain ASCII.
template <class F = Form>
[[gnu::always_inline]] inline unsigned high_bytes(const char* p) {
  return F::bits(F::load(p));
}

}  // namespace openrpc::simd
