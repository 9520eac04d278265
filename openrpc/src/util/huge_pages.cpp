#include "util/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace openrpc {

void advise_huge_pages(void* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = 2 * 1024 * 1024;
  const auto first = reinterpret_cast<std::uintptr_t>(data);
  // From the huge page that holds the first byte: the allocator puts its header at the start of
  // a large block, so the block's first 2 MiB would otherwise never be advised. The few bytes
  // before the buffer in that page are the allocator's own.
  const auto begin = first & ~(kHuge - 1);
  const auto end = (first + size) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace openrpc
