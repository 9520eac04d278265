/*
 * Composes the error texts of the exchange and pairs each with its OpenRpcError kind. describe()
 * turns an error code into a plain reason, which suits the builders that take a `reason`. Builders
 * return the error and leave the throwing to their caller, while report_connection_error() writes
 * straight to standard error and returns nothing.
 */
#include <openrpc/transport/transport_errors.hpp>

#include <openrpc/json/utf8.hpp>
#include <openrpc/transport/http_status.hpp>
#include <openrpc/util/os_error.hpp>

#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>

#include <unistd.h>

#include <cerrno>

namespace openrpc::transport_errors {

std::string describe(const boost::system::error_code& ec) {
  namespace http = boost::beast::http;
  // A close by the peer shows up as a different code depending on the layer and moment that met
  // it; all three give one text.
  if (ec == boost::asio::error::eof || ec == http::error::end_of_stream ||
      ec == http::error::partial_message) {
    return "connection closed before message completed";
  }
  // Only for an operating-system error is the value an errno that can be looked up as one.
  if (is_os_error(ec)) return os_error_text(ec.value());
  return ec.message();
}

OpenRpcError connect_failed(std::string_view path, std::string_view reason) {
  std::string message = "Failed to connect to ";
  message += path;
  message += ": ";
  message += reason;
  return OpenRpcError::connection(std::move(message));
}

OpenRpcError build_failed(std::string_view reason) {
  return OpenRpcError::transport("Failed to build request: " + std::string(reason));
}

OpenRpcError request_failed(std::string_view reason) {
  return OpenRpcError::transport("Request failed: " + std::string(reason));
}

OpenRpcError body_read_failed(std::string_view reason) {
  return OpenRpcError::transport("Failed to read response body: " + std::string(reason));
}

OpenRpcError status_failed(int status, std::string_view path, std::string_view body) {
  // With status 404 the text starts "HTTP 404 Not Found from "; a code without a phrase, such as
  // 599, gives "HTTP 599 <unknown status code> from ".
  std::string message = "HTTP " + status_text(status) + " from ";
  message += path;
  message += ": ";
  message += json::to_utf8_lossy(body);
  return OpenRpcError::transport(std::move(message));
}

OpenRpcError timed_out(std::string_view path, std::string_view limit) {
  std::string message = "no answer from ";
  message += path;
  message += " within ";
  message += limit;
  return OpenRpcError::timeout(std::move(message));
}

OpenRpcError out_of_memory_reading(std::string_view path, std::uint64_t received) {
  std::string message = "Out of memory reading the answer from ";
  message += path;
  message += " (" + std::to_string(received) + " bytes received)";
  return OpenRpcError::out_of_memory(std::move(message));
}

OpenRpcError out_of_memory_decoding(std::string_view path, std::uint64_t size) {
  std::string message = "Out of memory decoding the answer from ";
  message += path;
  message += " (" + std::to_string(size) + " bytes)";
  return OpenRpcError::out_of_memory(std::move(message));
}

void report_connection_error(std::string_view reason) {
  std::string line = "OpenRPC transport: connection error: ";
  line += reason;
  line += '\n';
  // One unbuffered write, so that the line is never split or interleaved with buffered output.
  std::string_view rest = line;
  // write() may take only part of the line: after 10 of 50 bytes, the next turn offers the other
  // 40.
  while (!rest.empty()) {
    ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    // Interrupted by a signal before anything was written, so `rest` is unchanged and is offered
    // again.
    if (n < 0 && errno == EINTR) continue;
    // Any other failure drops the remainder without a report; stopping on 0 too keeps the loop
    // from spinning without progress.
    if (n <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace openrpc::transport_errors
