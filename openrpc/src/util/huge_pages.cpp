#include "util/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

// Linux 6.1 and later; older kernels refuse it, which costs nothing.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

namespace openrpc {

namespace {

constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
constexpr std::uintptr_t kPage = 4096;

constexpr std::uintptr_t round_down(std::uintptr_t v, std::uintptr_t to) {
  return v & ~(to - 1);
}
constexpr std::uintptr_t round_up(std::uintptr_t v, std::uintptr_t to) {
  return (v + to - 1) & ~(to - 1);
}

// The whole 2 MiB pages of the buffer's own 4 KiB pages: a huge page that begins (or ends)
// inside one of them belongs to the buffer's mapping; the allocator's header and the rest of
// the last page are its own bytes.
struct HugeRange {
  std::uintptr_t begin, end;
};

HugeRange huge_range(void* data, std::size_t size) {
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  const auto last = first + size;
  std::uintptr_t begin = round_down(first, kHuge);
  if (round_down(first, kPage) != begin) begin = round_up(first, kHuge);
  std::uintptr_t end = round_up(last, kHuge);
  if (round_up(last, kPage) != end) end = round_down(last, kHuge);
  return {begin, end};
}

}  // namespace

void ask_for_huge_pages(void* data, std::size_t size) {
  const HugeRange range = huge_range(data, size);
  if (range.end <= range.begin) return;
  ::madvise(reinterpret_cast<void*>(range.begin), range.end - range.begin, MADV_HUGEPAGE);
}

void collapse_first_huge_page(void* data, std::size_t size) {
  const HugeRange range = huge_range(data, size);
  // Only a first page that the header shares with the buffer.
  if (range.end <= range.begin || range.begin >= reinterpret_cast<std::uintptr_t>(data)) return;
  ::madvise(reinterpret_cast<void*>(range.begin), kHuge, MADV_COLLAPSE);
}

void advise_huge_pages(void* data, std::size_t size) {
  ask_for_huge_pages(data, size);
  collapse_first_huge_page(data, size);
}

std::size_t huge_page_block(std::size_t bytes) {
  // Any request from 4112 to 24 bytes below a multiple of 2 MiB gets a mapping of exactly that
  // multiple; 32 below is inside that range.
  constexpr std::size_t kBelow = 32;
  if (bytes < kHuge) return bytes;
  return round_up(bytes + kBelow, kHuge) - kBelow;
}

}  // namespace openrpc
