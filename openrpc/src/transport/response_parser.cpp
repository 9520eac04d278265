#include "transport/response_parser.hpp"

#include "util/huge_pages.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace openrpc {
namespace {

// A declared length is reserved at once up to this size; past it the body grows as it arrives,
// so that a peer announcing a huge body it never sends costs no memory.
constexpr std::uint64_t kMaxReserve = 256ull * 1024 * 1024;

// The callbacks run inside the read operation, where an exception would escape the call.
template <class F>
std::size_t guarded(boost::beast::error_code& ec, F f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  ec = boost::beast::error_code(ENOMEM, boost::system::system_category());
  return 0;
}

}  // namespace

void ResponseParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length,
                                       error_code& ec) {
  if (!content_length) return;
  guarded(ec, [&] {
    const auto length = static_cast<std::size_t>(std::min(*content_length, kMaxReserve));
    body_.reserve(huge_page_block(length + 1) - 1);  // a string allocates one more, for its '\0'
    advise_huge_pages(body_.data(), body_.capacity());
    return std::size_t{0};
  });
}

std::size_t ResponseParser::on_body_impl(string_view body, error_code& ec) {
  return guarded(ec, [&] {
    const std::size_t capacity = body_.capacity();
    body_.append(body.data(), body.size());
    // A body without a declared length grows geometrically; each new buffer is advised too.
    if (body_.capacity() != capacity) advise_huge_pages(body_.data(), body_.capacity());
    return body.size();
  });
}

std::size_t ResponseParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
  return on_body_impl(body, ec);
}

}  // namespace openrpc
