#pragma once
// The response side of the exchange: keeps the status and the body, and none of the header
// fields. Beast's own message type cannot hold a field over 64 KiB and throws from inside the
// read for one; a field that is never stored cannot be too long. The body is checked as a whole
// JSON text while it arrives (json::QuickCheck), so that only its tail is left to check once
// the last byte has landed.
//
// A body with a declared length is read straight into its own memory: the socket read targets
// the body's free tail (body_room), so its bytes are never copied out of a read buffer.

#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/shared_text.hpp>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace openrpc {

class ResponseParser : public boost::beast::http::basic_parser<false> {
 public:
  using error_code = boost::beast::error_code;

  int status() const { return status_; }
  std::string_view body() const { return {body_.get(), stored_}; }
  // Hands the body over to be shared; the parser holds none after.
  json::SharedText take_body();
  // Whether put() failed because the body could not be stored: more than memory holds arrived,
  // or the declared length can never fit.
  bool out_of_memory() const { return out_of_memory_; }
  // What the check of the body as a whole JSON text found, once the message is done.
  json::CheckedText checked() && { return std::move(check_).result(); }
  // Whether the head declared the body's length (Content-Length).
  bool declared_length() const { return declared_.has_value(); }

  // Where the next bytes of a body with a declared length go, at most `most` of them and no
  // more than the body still lacks; empty where the body has another framing, is not set up
  // yet (the parser has not been put past the head) or is complete. Taking room stores nothing.
  // Fails as put() does when the memory cannot be had (out_of_memory()).
  boost::asio::mutable_buffer body_room(std::size_t most, error_code& ec);
  // Takes the first `n` bytes of the room that body_room() gave, which a read has filled.
  void put_room(std::size_t n, error_code& ec);

 private:
  using string_view = boost::beast::string_view;

  void on_request_impl(boost::beast::http::verb, string_view, string_view, int,
                       error_code&) override {}
  void on_response_impl(int code, string_view, int, error_code&) override { status_ = code; }
  void on_field_impl(boost::beast::http::field, string_view, string_view, error_code&) override {}
  void on_header_impl(error_code&) override {}
  void on_body_init_impl(const boost::optional<std::uint64_t>& content_length,
                         error_code& ec) override;
  std::size_t on_body_impl(string_view body, error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code& ec) override;
  void on_finish_impl(error_code& ec) override;

  // Runs a callback that stores body bytes; a failed allocation becomes an error of the parse,
  // as an exception would escape the read operation.
  template <class F>
  std::size_t storing(error_code& ec, F f);
  // Makes the buffer hold at least `size` bytes, advising huge pages for a new one.
  void grow(std::size_t size);
  // Moves the body into a new buffer of `capacity` bytes.
  void reallocate(std::size_t capacity);
  // Runs the check on the stored body once enough more of it has arrived.
  void check_step();

  int status_ = 0;
  bool out_of_memory_ = false;
  bool in_room_ = false;  // put_room() is handing over bytes that are already in place
  // The body's declared length, kept from the head once the body is set up (none before, and for
  // other framings): Beast's own accessors return an optional that GCC's sanitizer build takes
  // for uninitialized.
  std::optional<std::uint64_t> declared_;
  // The body is the first stored_ bytes of body_; past them, up to capacity_, lies room that a
  // read may fill. The buffer is not a string: a string would zero the room before each read
  // fills it.
  std::unique_ptr<char[]> body_;
  std::size_t capacity_ = 0;
  std::size_t stored_ = 0;
  json::QuickCheck check_ = json::QuickCheck::whole_text();
  std::size_t checked_size_ = 0;  // the size of the body when the check last ran
};

// Reads the response from a socket into a parser, one read of whatever has arrived at a time,
// and counts the bytes received. The head and any other framing go through a read buffer; a
// body with a declared length is read into the parser's body room.
class ResponseReader {
 public:
  using Socket = boost::asio::local::stream_protocol::socket;

  // `after_read` runs once each read has completed, before anything uses what it brought, and
  // may throw to end the reading (the exchange's time limit).
  ResponseReader(Socket& socket, std::function<void()> after_read);

  // Feeds the parser until it has the head (`head_only`) or the whole message. Returns the error
  // of the read or of the parser, Beast's end_of_stream when the peer closed before sending
  // anything, partial_message when it closed in the middle. Throws what `after_read` throws, and
  // std::bad_alloc when the answer does not fit in memory.
  boost::asio::awaitable<boost::system::error_code> read(ResponseParser& parser, bool head_only);

  // Lets the parser set up the body as soon as the head is in, even when none of the body has
  // arrived yet: a declared length that can never fit then fails at once (std::bad_alloc).
  void begin_body(ResponseParser& parser);

  std::uint64_t received() const { return received_; }

 private:
  // The end of the stream: the end of a body framed by the close, or an answer cut short.
  static boost::system::error_code put_end(ResponseParser& parser);

  Socket& socket_;
  std::function<void()> after_read_;
  boost::beast::flat_buffer buffer_;
  std::uint64_t received_ = 0;
};

}  // namespace openrpc
