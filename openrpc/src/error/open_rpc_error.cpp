/*
 * Builds the display text while the error is made, so that what() only hands out a stored string;
 * rpc() replaces the constructor's text with one that carries the code and any data.
 */
#include <openrpc/error/open_rpc_error.hpp>

#include <openrpc/json/writer.hpp>

namespace openrpc {

namespace {

const char* prefix(OpenRpcError::Kind kind) {
  switch (kind) {
    case OpenRpcError::Kind::Connection:
      return "Connection error: ";
    case OpenRpcError::Kind::Serialization:
      return "Serialization error: ";
    case OpenRpcError::Kind::Deserialization:
      return "Deserialization error: ";
    case OpenRpcError::Kind::Transport:
      return "Transport error: ";
    case OpenRpcError::Kind::RpcError:
      return "RPC error ";
    case OpenRpcError::Kind::Timeout:
      return "Timeout: ";
    case OpenRpcError::Kind::InvalidResponse:
      return "Invalid response: ";
    case OpenRpcError::Kind::OutOfMemory:
      return "";
  }
  return "";
}

}  // namespace

// message_ is declared before display_, so it already holds the moved text when display_ is built
// from it.
OpenRpcError::OpenRpcError(Kind kind, std::string message)
    : kind_(kind), message_(std::move(message)), display_(prefix(kind) + message_) {}

OpenRpcError OpenRpcError::rpc(std::int64_t code, std::string message,
                               std::optional<boost::json::value> data) {
  OpenRpcError e(Kind::RpcError, std::move(message));
  e.code_ = code;
  // The constructor left "RPC error x" for a message "x"; with code -32601 this becomes "RPC error
  // -32601: x".
  e.display_ = "RPC error " + std::to_string(code) + ": " + e.message_;
  if (data) {
    e.display_ += " (data: " + json::to_string(*data) + ")";
    // Moved only after the line above has read it.
    e.data_ = std::move(data);
  }
  return e;
}

}  // namespace openrpc
