#include <openrpc/transport/response_parser.hpp>

#include <openrpc/util/huge_pages.hpp>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace openrpc {

namespace {

// The check goes on once this much more of the body has arrived: a token that a read cut is
// read again at the next run, so runs on every tiny piece of a body would read it many times.
constexpr std::size_t kCheckStep = 16 * 1024;

// A declared length is reserved whole up to this size. Past it the body grows as it arrives, so
// that a peer announcing more than it sends does not make the process ask for all of it (an
// allocator that fills in its own records for a block, as the sanitizers' does, pays for it).
constexpr std::uint64_t kMostReserved = 1ull << 30;

// Whether the address space has room for `length` bytes at all: a mapping that reserves nothing
// is made and dropped again.
bool address_space_holds(std::uint64_t length) {
  void* const room = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_NONE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  ::munmap(room, static_cast<std::size_t>(length));
  return true;
}

}  // namespace

template <class F>
std::size_t ResponseParser::storing(error_code& ec, F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  out_of_memory_ = true;
  ec = boost::beast::error_code(ENOMEM, boost::system::generic_category());
  return 0;
}

// A declared length is reserved whole at once (up to kMostReserved): the body is then never
// copied while it arrives, and a length that can never fit fails before any of it is stored.
// Reserving costs address space only; memory is taken as the bytes arrive.
void ResponseParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length,
                                       error_code& ec) {
  if (!content_length) return;
  storing(ec, [&] {
    // Past max_size() a string cannot hold it; a string allocates one more, for its '\0'.
    if (*content_length >= body_.max_size()) throw std::length_error("declared body length");
    if (*content_length > kMostReserved && !address_space_holds(*content_length + 1)) {
      throw std::bad_alloc();
    }
    const auto length = static_cast<std::size_t>(std::min(*content_length, kMostReserved));
    body_.reserve(huge_page_block(length + 1) - 1);
    advise_huge_pages(body_.data(), body_.capacity());
    return std::size_t{0};
  });
}

std::size_t ResponseParser::on_body_impl(string_view body, error_code& ec) {
  return storing(ec, [&] {
    const std::size_t capacity = body_.capacity();
    body_.append(body.data(), body.size());
    // A body without a declared length grows geometrically; each new buffer is advised too.
    if (body_.capacity() != capacity) advise_huge_pages(body_.data(), body_.capacity());
    // Checked while the bytes are fresh in the cache, and while the peer sends the next ones.
    if (body_.size() - checked_size_ >= kCheckStep) {
      check_.run(body_, false);
      checked_size_ = body_.size();
    }
    return body.size();
  });
}

void ResponseParser::on_finish_impl(error_code& ec) {
  storing(ec, [&] {
    check_.run(body_, true);
    return std::size_t{0};
  });
}

std::size_t ResponseParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
  return on_body_impl(body, ec);
}

}  // namespace openrpc
