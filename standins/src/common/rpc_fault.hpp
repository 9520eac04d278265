#pragma once
// A refused call: the JSON-RPC error code and message that go back to the caller.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace standins {

class RpcFault : public std::runtime_error {
 public:
  static constexpr std::int64_t kParseError = -32700;
  static constexpr std::int64_t kInvalidRequest = -32600;
  static constexpr std::int64_t kMethodNotFound = -32601;
  static constexpr std::int64_t kInvalidParams = -32602;
  static constexpr std::int64_t kInternalError = -32603;
  // Application errors of the stand-ins.
  static constexpr std::int64_t kNotFound = -32004;
  static constexpr std::int64_t kConflict = -32009;

  RpcFault(std::int64_t code, const std::string& message)
      : std::runtime_error(message), code_(code) {}

  static RpcFault invalid_params(const std::string& detail) {
    return {kInvalidParams, "Invalid params: " + detail};
  }
  static RpcFault not_found(const std::string& message) { return {kNotFound, message}; }
  static RpcFault conflict(const std::string& message) { return {kConflict, message}; }

  std::int64_t code() const { return code_; }

 private:
  std::int64_t code_;
};

}  // namespace standins
