#include "../src/util/huge_pages.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace openrpc {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// A large block is asked for 32 bytes below a multiple of 2 MiB (never less than was wanted), so
// that the allocator's own mapping of it is whole 2 MiB pages; small blocks keep their size.
TEST(HugePageBlock, RoundsLargeBlocksUpToWholeHugePages) {
  struct Case {
    std::size_t bytes;
    std::size_t block;
  };
  const Case cases[] = {
      {0, 0},
      {1, 1},
      {2 * kMiB - 1, 2 * kMiB - 1},
      {2 * kMiB, 4 * kMiB - 32},
      {4 * kMiB - 33, 4 * kMiB - 32},
      {4 * kMiB - 32, 4 * kMiB - 32},
      {4 * kMiB - 31, 6 * kMiB - 32},
      {16'177'844, 16 * kMiB - 32},
  };
  for (const Case& c : cases) EXPECT_EQ(huge_page_block(c.bytes), c.block) << c.bytes;
}

// Advice never changes what a buffer holds, whatever its size and place: the bytes written
// before it (those of the first huge page are moved into one) read back the same.
TEST(HugePageAdvice, KeepsTheBytesOfTheBuffer) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, 3 * kMiB, 9 * kMiB + 5}) {
    std::string buffer;
    buffer.reserve(huge_page_block(size + 1) - 1);
    for (std::size_t i = 0; i < size; ++i) buffer.push_back(static_cast<char>('a' + i % 26));
    advise_huge_pages(buffer.data(), buffer.capacity());
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < size; ++i) wrong += buffer[i] != static_cast<char>('a' + i % 26);
    EXPECT_EQ(wrong, 0u) << size;
    EXPECT_EQ(buffer.size(), size);
  }
}

}  // namespace
}  // namespace openrpc
