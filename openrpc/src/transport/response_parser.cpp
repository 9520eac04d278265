#include "response_parser.hpp"

#include "../util/huge_pages.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/http/error.hpp>

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace openrpc {

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// The largest single read into the read buffer, as Beast's own.
constexpr std::size_t kReadChunk = 64 * 1024;
// The largest single read into the body room. A Unix socket holds about 200 KiB that its peer has
// sent (the default send buffer), so a read of this size takes what is there at once: a 16 MB
// body comes in about 80 reads instead of 250 reads of 64 KiB, each one turn of the event loop
// less.
constexpr std::size_t kRoomRead = 256 * 1024;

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
  declared_ = *content_length;
  storing(ec, [&] {
    // No buffer holds that much, nor one more byte for rounding it up.
    if (*content_length >= static_cast<std::uint64_t>(PTRDIFF_MAX)) {
      throw std::length_error("declared body length");
    }
    if (*content_length > kMostReserved && !address_space_holds(*content_length + 1)) {
      throw std::bad_alloc();
    }
    const auto length = static_cast<std::size_t>(std::min(*content_length, kMostReserved));
    reallocate(huge_page_block(length + 1) - 1);
    return std::size_t{0};
  });
}

json::SharedText ResponseParser::take_body() {
  if (!body_) reallocate(0);
  body_[stored_] = '\0';  // as a string ends, for any scan that looks one byte past the text
  const std::size_t size = stored_;
  capacity_ = 0;
  stored_ = 0;
  return json::share_text(std::move(body_), size);
}

void ResponseParser::reallocate(std::size_t capacity) {
  // One byte more, for the '\0' that take_body() writes after the body.
  std::unique_ptr<char[]> bigger(new char[capacity + 1]);
  if (stored_ > 0) std::memcpy(bigger.get(), body_.get(), stored_);
  body_ = std::move(bigger);
  capacity_ = capacity;
  advise_huge_pages(body_.get(), capacity_ + 1);
}

void ResponseParser::grow(std::size_t size) {
  // Past what was reserved the body grows geometrically.
  if (size > capacity_) reallocate(std::max(size, 2 * capacity_));
}

void ResponseParser::check_step() {
  // Checked while the bytes are fresh in the cache, and while the peer sends the next ones.
  if (stored_ - checked_size_ < kCheckStep) return;
  check_.run(body(), false);
  checked_size_ = stored_;
}

asio::mutable_buffer ResponseParser::body_room(std::size_t most, error_code& ec) {
  if (!declared_ || is_done() || chunked()) return {};
  const auto take = static_cast<std::size_t>(std::min<std::uint64_t>(most, *declared_ - stored_));
  if (take == 0) return {};
  storing(ec, [&] {
    grow(stored_ + take);
    return std::size_t{0};
  });
  if (out_of_memory_) return {};
  return asio::buffer(body_.get() + stored_, take);
}

void ResponseParser::put_room(std::size_t n, error_code& ec) {
  in_room_ = true;
  put(asio::const_buffer(body_.get() + stored_, n), ec);
  in_room_ = false;
}

std::size_t ResponseParser::on_body_impl(string_view body, error_code& ec) {
  return storing(ec, [&] {
    if (in_room_) {
      stored_ += body.size();  // read in place
    } else {
      if (body.empty()) return std::size_t{0};
      grow(stored_ + body.size());
      std::memcpy(body_.get() + stored_, body.data(), body.size());
      stored_ += body.size();
    }
    check_step();
    return body.size();
  });
}

void ResponseParser::on_finish_impl(error_code& ec) {
  storing(ec, [&] {
    check_.run(body(), true);
    return std::size_t{0};
  });
}

std::size_t ResponseParser::on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) {
  return on_body_impl(body, ec);
}

ResponseReader::ResponseReader(Socket& socket, std::function<void()> after_read)
    : socket_(socket), after_read_(std::move(after_read)) {
  // At most this much is read per call; the parser takes the body out of the buffer after each
  // read, so that it holds little more than a head.
  buffer_.reserve(kReadChunk);
}

asio::awaitable<boost::system::error_code> ResponseReader::read(ResponseParser& parser,
                                                                bool head_only) {
  const auto finished = [&] { return head_only ? parser.is_header_done() : parser.is_done(); };
  while (!finished()) {
    if (buffer_.size() > 0) {
      boost::system::error_code ec;
      const std::size_t used = parser.put(buffer_.data(), ec);
      buffer_.consume(used);
      if (parser.out_of_memory()) throw std::bad_alloc();
      if (!ec) continue;
      if (ec != http::error::need_more) co_return ec;
    }
    boost::system::error_code room_ec;
    const asio::mutable_buffer room =
        head_only ? asio::mutable_buffer() : parser.body_room(kRoomRead, room_ec);
    if (parser.out_of_memory()) throw std::bad_alloc();
    if (room.size() > 0) {
      auto [ec, n] = co_await socket_.async_read_some(room, use_tuple);
      after_read_();
      received_ += n;
      if (n > 0) {
        boost::system::error_code put_ec;
        parser.put_room(n, put_ec);
        if (parser.out_of_memory()) throw std::bad_alloc();
        if (put_ec) co_return put_ec;
      }
      if (ec == asio::error::eof) co_return put_end(parser);
      if (ec) co_return ec;
      continue;
    }
    auto [ec, n] = co_await socket_.async_read_some(buffer_.prepare(kReadChunk), use_tuple);
    after_read_();
    buffer_.commit(n);
    received_ += n;
    if (ec == asio::error::eof) co_return put_end(parser);
    if (ec) co_return ec;
  }
  co_return boost::system::error_code{};
}

boost::system::error_code ResponseReader::put_end(ResponseParser& parser) {
  if (!parser.got_some()) return http::error::end_of_stream;
  boost::system::error_code ec;
  parser.put_eof(ec);
  return ec;
}

void ResponseReader::begin_body(ResponseParser& parser) {
  if (buffer_.size() > 0 || parser.is_done()) return;  // the parser's next put() does it
  boost::system::error_code ec;
  parser.put(asio::const_buffer(), ec);
  if (parser.out_of_memory()) throw std::bad_alloc();
}

}  // namespace openrpc
