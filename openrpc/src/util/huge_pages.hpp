#pragma once
// Large buffers fill their memory with one page fault per 4 KiB page, which costs more than
// writing the bytes themselves; huge pages take one fault per 2 MiB.

#include <cstddef>

namespace openrpc {

// Asks for huge pages for the 2 MiB pages that lie within the buffer's own 4 KiB pages (from
// the first that holds any of its bytes to the last). Only advice: nothing fails without it,
// and buffers below 2 MiB are left alone.
void advise_huge_pages(void* data, std::size_t size);

// The number of bytes to allocate, at least `bytes`, for a block that the allocator maps by
// itself in whole 2 MiB pages: glibc serves a large block with a mapping of its own, adding a
// header of 16 bytes and rounding up to 4 KiB, and the kernel puts a mapping of whole 2 MiB
// pages on a 2 MiB boundary, so that all of it can be huge pages. Blocks below 2 MiB keep their
// size. Only a request: another allocator just gives the block as usual.
std::size_t huge_page_block(std::size_t bytes);

}  // namespace openrpc
