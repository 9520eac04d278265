#include "huge_pages.hpp"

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

}  // namespace

void advise_huge_pages(void* data, std::size_t size) {
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  const auto last = first + size;
  // A huge page that begins (or ends) inside one of the buffer's own 4 KiB pages belongs to the
  // buffer's mapping; the allocator's header and the rest of the last page are its own bytes.
  std::uintptr_t begin = round_down(first, kHuge);
  if (round_down(first, kPage) != begin) begin = round_up(first, kHuge);
  std::uintptr_t end = round_up(last, kHuge);
  if (round_up(last, kPage) != end) end = round_down(last, kHuge);
  if (end <= begin) return;
  ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  // The allocator has written its header into the first page already, so that 2 MiB page
  // would go on in 4 KiB pages: it is made one huge page now (where the kernel can).
  if (begin < first) ::madvise(reinterpret_cast<void*>(begin), kHuge, MADV_COLLAPSE);
}

std::size_t huge_page_block(std::size_t bytes) {
  // Any request from 4112 to 24 bytes below a multiple of 2 MiB gets a mapping of exactly that
  // multiple; 32 below is inside that range.
  constexpr std::size_t kBelow = 32;
  if (bytes < kHuge) return bytes;
  return round_up(bytes + kBelow, kHuge) - kBelow;
}

}  // namespace openrpc
