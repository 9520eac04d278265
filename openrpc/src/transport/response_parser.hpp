#pragma once
// The response side of the exchange: keeps the status and the body, and none of the header
// fields. Beast's own message type cannot hold a field over 64 KiB and throws from inside the
// read for one; a field that is never stored cannot be too long. The body is checked as a whole
// JSON text while it arrives (json::QuickCheck), so that only its tail is left to check once
// the last byte has landed.

#include <openrpc/json/quick_check.hpp>

#include <boost/beast/http/basic_parser.hpp>

#include <string>

namespace openrpc {

class ResponseParser : public boost::beast::http::basic_parser<false> {
 public:
  int status() const { return status_; }
  std::string& body() { return body_; }
  // Whether put() failed because the body could not be stored: more than memory holds arrived,
  // or the declared length can never fit.
  bool out_of_memory() const { return out_of_memory_; }
  // What the check of the body as a whole JSON text found, once the message is done.
  json::CheckedText checked() && { return std::move(check_).result(); }

 private:
  using error_code = boost::beast::error_code;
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

  int status_ = 0;
  bool out_of_memory_ = false;
  std::string body_;
  json::QuickCheck check_ = json::QuickCheck::whole_text();
  std::size_t checked_size_ = 0;  // the size of the body when the check last ran
};

}  // namespace openrpc
