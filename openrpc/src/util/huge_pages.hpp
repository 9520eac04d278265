#pragma once
// Large buffers fill their memory with one page fault per 4 KiB page, which costs more than
// writing the bytes themselves; huge pages take one fault per 2 MiB.

#include <cstddef>

namespace openrpc {

// Asks for huge pages for the 2 MiB pages from the one that holds `data` to the last one that
// ends inside the buffer. Only advice: nothing fails without it, and buffers below 2 MiB are
// left alone.
void advise_huge_pages(void* data, std::size_t size);

}  // namespace openrpc
