#include "transport/response_parser.hpp"

#include "util/huge_pages.hpp"

#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

namespace openrpc {

namespace {

// The check goes on once this much more of the body has arrived: a token that a read cut is
// read again at the next run, so runs on every tiny piece of a body would read it many times.
constexpr std::size_t kCheckStep = 16 * 1024;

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

// A declared length is reserved whole at once: the body is then never copied while it arrives,
// and a length that can never fit fails before any of it is stored. Reserving costs address
// space only; memory is taken as the bytes arrive.
void ResponseParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length,
                                       error_code& ec) {
  if (!content_length) return;
  storing(ec, [&] {
    // Past max_size() a string cannot hold it; a string allocates one more, for its '\0'.
    if (*content_length >= body_.max_size()) throw std::length_error("declared body length");
    const auto length = static_cast<std::size_t>(*content_length);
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
