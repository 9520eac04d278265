// The reading of an HTTP response, as the transport does it (openrpc/src/transport/
// http_post_unix.cpp: interim 1xx answers skipped, then the head, then the whole body with no
// size limit, into ResponseParser), over an in-memory stream that ends where the input ends.
// Properties:
// - the outcome (the step that failed, or the status and the body) is the same whether the
//   stream hands out the bytes all at once, one at a time, or in pieces whose sizes follow from
//   the input. The error itself may differ: Beast checks a status line as soon as enough of it
//   has arrived, so a malformed head that ends without its blank line is "bad version" when it
//   comes at once and "partial message" when it trickles in;
// - a body read as the transport reads it, a declared length straight into the parser's body
//   room, comes out the same as through Beast's whole-message read;
// - a body framed by Content-Length has exactly that length, and a 1xx, 204 or 304 answer has
//   none;
// - the error text of a status outside 200..299 is valid UTF-8 and quotes the body repaired.

#include <openrpc/json/utf8.hpp>
#include <openrpc/transport/transport_errors.hpp>
#include "../openrpc/src/transport/response_parser.hpp"
#include "fuzz_check.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

// As http_post_unix sets the parser up.
constexpr std::uint32_t kHeaderLimit = 1024 * 1024;

// A stream that gives out the text in pieces of the sizes `next_piece` chooses, then EOF.
class PieceStream {
 public:
  PieceStream(std::string_view text, std::function<std::size_t()> next_piece)
      : text_(text), next_piece_(std::move(next_piece)) {}

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers, error_code& ec) {
    ec = {};
    if (pos_ == text_.size()) {
      ec = asio::error::eof;
      return 0;
    }
    const std::size_t piece = std::min(next_piece_(), text_.size() - pos_);
    const std::size_t n = asio::buffer_copy(buffers, asio::buffer(text_.data() + pos_, piece));
    pos_ += n;
    return n;
  }

  template <class MutableBuffers>
  std::size_t read_some(const MutableBuffers& buffers) {
    error_code ec;
    const std::size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

 private:
  std::string_view text_;
  std::function<std::size_t()> next_piece_;
  std::size_t pos_ = 0;
};

struct Outcome {
  enum class Step { Done, Head, Body } step = Step::Done;
  error_code ec;
  int status = 0;
  std::optional<std::uint64_t> content_length;
  std::string body;

  bool operator==(const Outcome& o) const {
    return step == o.step && status == o.status && content_length == o.content_length &&
           body == o.body;
  }
  std::string describe() const {
    return "step " + std::to_string(static_cast<int>(step)) + " error '" + ec.message() +
           "' status " + std::to_string(status) + " body of " + std::to_string(body.size()) +
           " bytes";
  }
};

bool is_interim(int status) {
  return status >= 100 && status < 200 && status != 101;
}

// As ResponseReader reads the body: what the buffer holds first, then a body with a declared
// length straight into the parser's body room, anything else through the buffer.
void read_body_in_place(PieceStream& stream, boost::beast::flat_buffer& buffer,
                        openrpc::ResponseParser& parser, error_code& ec) {
  ec = {};
  if (buffer.size() == 0 && !parser.is_done()) {
    parser.put(asio::const_buffer(), ec);
    if (ec == http::error::need_more) ec = {};
  }
  while (!ec && !parser.is_done()) {
    if (buffer.size() > 0) {
      buffer.consume(parser.put(buffer.data(), ec));
      if (ec != http::error::need_more) continue;  // the rest of the buffer, or the error
      ec = {};
    }
    error_code read_ec;
    const asio::mutable_buffer room = parser.body_room(256 * 1024, ec);
    if (ec) return;
    if (room.size() > 0) {
      const std::size_t n = stream.read_some(room, read_ec);
      if (n > 0) parser.put_room(n, ec);
    } else {
      buffer.commit(stream.read_some(buffer.prepare(64 * 1024), read_ec));
    }
    if (ec) return;
    if (read_ec == asio::error::eof) {
      parser.put_eof(ec);
      return;
    }
    ec = read_ec;
  }
}

Outcome read_response(std::string_view text, std::function<std::size_t()> next_piece,
                      bool in_place = false) {
  PieceStream stream(text, std::move(next_piece));
  boost::beast::flat_buffer buffer;
  std::optional<openrpc::ResponseParser> parser;
  Outcome out;
  do {
    parser.emplace();
    parser->body_limit(boost::none);
    parser->header_limit(kHeaderLimit);
    http::read_header(stream, buffer, *parser, out.ec);
    if (out.ec) {
      out.step = Outcome::Step::Head;
      return out;
    }
  } while (is_interim(parser->status()));
  out.status = parser->status();
  if (auto length = parser->content_length()) out.content_length = *length;
  if (in_place) {
    read_body_in_place(stream, buffer, *parser, out.ec);
  } else {
    http::read(stream, buffer, *parser, out.ec);
  }
  if (out.ec) out.step = Outcome::Step::Body;
  out.body = std::move(parser->body());
  return out;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vexa_fuzz::ExactCopy copy(data, size);
  const std::string_view text = copy.view();

  const Outcome whole = read_response(text, [] { return std::size_t(-1); });
  const Outcome bytewise = read_response(text, [] { return std::size_t{1}; });
  FUZZ_CHECK(bytewise == whole, bytewise.describe() + ", all at once: " + whole.describe());
  std::uint64_t state = fnv1a(text) | 1;
  const Outcome pieces = read_response(text, [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return std::size_t{1} + state % 97;
  });
  FUZZ_CHECK(pieces == whole, pieces.describe() + ", all at once: " + whole.describe());
  const Outcome in_place = read_response(
      text,
      [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::size_t{1} + state % 4093;
      },
      true);
  FUZZ_CHECK(in_place == whole, in_place.describe() + ", all at once: " + whole.describe());

  if (whole.step != Outcome::Step::Done) {
    FUZZ_CHECK(!openrpc::transport_errors::describe(whole.ec).empty(), whole.describe());
    return 0;
  }
  // 1xx, 204 and 304 answers have no body, whatever their Content-Length says.
  // (Beast takes any three digits as a status; 000 is a status with a body.)
  const bool may_have_body =
      !(whole.status >= 100 && whole.status < 200) && whole.status != 204 && whole.status != 304;
  if (whole.content_length && may_have_body) {
    FUZZ_CHECK(whole.body.size() == *whole.content_length, whole.describe());
  }
  if (!may_have_body) FUZZ_CHECK(whole.body.empty(), whole.describe());
  if (whole.status < 200 || whole.status > 299) {
    const openrpc::OpenRpcError e =
        openrpc::transport_errors::status_failed(whole.status, "/rpc", whole.body);
    const std::string_view display = e.display();
    FUZZ_CHECK(display.starts_with("Transport error: HTTP " + std::to_string(whole.status) + " "),
               display);
    FUZZ_CHECK(display.ends_with(" from /rpc: " + openrpc::json::to_utf8_lossy(whole.body)),
               display);
    FUZZ_CHECK(openrpc::json::is_valid_utf8(display), display);
  }
  return 0;
}
