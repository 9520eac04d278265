#pragma once
// The one place that chooses the processor's form of the byte scans: SSE2 where the processor
// has it, unless the build asks for the portable form (OPENRPC_PORTABLE), which every processor
// runs and a test build checks. Every other file of the library calls the forms through this
// header (masks.hpp, number_run.hpp) and tests no processor itself.
//
// A form is a class of sixteen byte lanes with these static members, each exact in every byte:
//   Lanes load(const char* p)          the sixteen bytes from p;
//   Lanes equal(Lanes, char c)         the bytes equal to c;
//   Lanes below(Lanes, char c)         the bytes below c as signed bytes (0 < c < 0x80);
//   Lanes above(Lanes, char c)         the bytes above c as signed bytes (0 <= c < 0x7f);
//   Lanes with_bits(Lanes, char c)     the bytes with the bits of c set;
//   Lanes either(Lanes, Lanes)         the bytes that pass either test;
//   unsigned bits(Lanes)               bit k set where byte k passes (where its high bit is).

#include "portable.hpp"

#include <tuple>

#if defined(__SSE2__)
#include "sse2.hpp"
#endif

namespace openrpc::simd {

#if defined(__SSE2__) && !defined(OPENRPC_PORTABLE)
using Form = Sse2;
#else
using Form = Portable;
#endif

// Every form this build compiles, the portable one first: the forms a test compares.
#if defined(__SSE2__)
using CompiledForms = std::tuple<Portable, Sse2>;
#else
using CompiledForms = std::tuple<Portable>;
#endif

}  // namespace openrpc::simd

// The run of plain numbers also has an AVX2 form, taken where the processor turns out to have
// AVX2 when the first run comes (number_run.cpp).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(OPENRPC_PORTABLE)
#define OPENRPC_SIMD_AVX2 1
#endif
