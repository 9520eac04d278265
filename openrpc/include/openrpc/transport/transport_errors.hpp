#pragma once
// Every error text of the HTTP exchange, and the one line the transport may write to standard
// error.

#include <openrpc/error/open_rpc_error.hpp>

#include <boost/system/error_code.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace openrpc::transport_errors {

// A readable reason for an I/O or HTTP error: "{strerror text} (os error {errno})" for an
// operating-system error, "connection closed before message completed" when the peer closed
// early, the library's description otherwise.
std::string describe(const boost::system::error_code& ec);

// Connection: "Failed to connect to {path}: {reason}".
OpenRpcError connect_failed(std::string_view path, std::string_view reason);
// Transport: "Failed to build request: {reason}".
OpenRpcError build_failed(std::string_view reason);
// Transport: "Request failed: {reason}".
OpenRpcError request_failed(std::string_view reason);
// Transport: "Failed to read response body: {reason}".
OpenRpcError body_read_failed(std::string_view reason);
// Transport: "HTTP {status} {reason} from {path}: {body}", the body read as lossy UTF-8.
OpenRpcError status_failed(int status, std::string_view path, std::string_view body);

// Timeout: "no answer from {path} within {limit}".
OpenRpcError timed_out(std::string_view path, std::string_view limit);

// OutOfMemory: "Out of memory reading the answer from {path} ({received} bytes received)", when
// what arrived, or what the head declared, does not fit in memory.
OpenRpcError out_of_memory_reading(std::string_view path, std::uint64_t received);
// OutOfMemory: "Out of memory decoding the answer from {path} ({size} bytes)".
OpenRpcError out_of_memory_decoding(std::string_view path, std::uint64_t size);

// Writes "OpenRPC transport: connection error: {reason}\n" to standard error in one write.
void report_connection_error(std::string_view reason);

}  // namespace openrpc::transport_errors
