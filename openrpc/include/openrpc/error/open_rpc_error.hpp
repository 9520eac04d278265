#pragma once
// The one error type of every transport operation: a kind plus its payload, with fixed
// display texts ("Connection error: ...", "RPC error -32601: ...").
// OutOfMemory is this process's own failure, not the peer's nor the exchange's: an answer that
// does not fit in memory while it arrives or is decoded. Its message says what ran out and
// where, and is its whole display text.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace openrpc {

class OpenRpcError : public std::exception {
 public:
  enum class Kind {
    Connection,
    Serialization,
    Deserialization,
    Transport,
    RpcError,
    Timeout,
    InvalidResponse,
    OutOfMemory,
  };

  static OpenRpcError connection(std::string message) {
    return {Kind::Connection, std::move(message)};
  }
  static OpenRpcError serialization(std::string message) {
    return {Kind::Serialization, std::move(message)};
  }
  static OpenRpcError deserialization(std::string message) {
    return {Kind::Deserialization, std::move(message)};
  }
  static OpenRpcError transport(std::string message) {
    return {Kind::Transport, std::move(message)};
  }
  static OpenRpcError timeout(std::string message) { return {Kind::Timeout, std::move(message)}; }
  static OpenRpcError invalid_response(std::string message) {
    return {Kind::InvalidResponse, std::move(message)};
  }
  static OpenRpcError out_of_memory(std::string message) {
    return {Kind::OutOfMemory, std::move(message)};
  }
  static OpenRpcError rpc(std::int64_t code, std::string message,
                          std::optional<boost::json::value> data);

  Kind kind() const { return kind_; }
  // The message (for RpcError: the service's message).
  const std::string& message() const { return message_; }
  std::int64_t code() const { return code_; }
  const std::optional<boost::json::value>& data() const { return data_; }

  // The display text, e.g. "Connection error: Failed to connect to /x: ...".
  const std::string& display() const { return display_; }
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  OpenRpcError(Kind kind, std::string message);

  Kind kind_;
  std::string message_;
  std::int64_t code_ = 0;
  std::optional<boost::json::value> data_;
  std::string display_;
};

}  // namespace openrpc
