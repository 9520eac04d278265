#pragma once
// The error of every factory operation: a kind plus one message that names the step and the
// service or action, followed by the inner error's text. All messages are built here.

#include <openrpc/error/open_rpc_error.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vexa_proc_sdk {

class Error : public std::runtime_error {
 public:
  enum class Kind {
    Connect,
    ActionSet,
    ServiceSet,
    ServiceRestart,
    ServiceStatus,
    ServiceStop,
    StartupFailed,
    StartupTimeout,
    StopFailed,
    StopTimeout,
  };

  static Error connect_default_socket(std::string_view path, const openrpc::OpenRpcError& e);
  static Error action_set(std::string_view action, const openrpc::OpenRpcError& e);
  static Error service_set(std::string_view name, const openrpc::OpenRpcError& e);
  static Error service_restart(std::string_view name, const openrpc::OpenRpcError& e);
  // The status request before a stop, which names the service.
  static Error service_status(std::string_view name, const openrpc::OpenRpcError& e);
  // A status poll inside a wait, which does not.
  static Error service_status_poll(const openrpc::OpenRpcError& e);
  static Error service_stop(std::string_view name, const openrpc::OpenRpcError& e);
  static Error startup_failed(std::string_view name, std::string_view state);
  static Error startup_timeout(std::string_view name, std::uint64_t timeout_secs);
  static Error stop_failed(std::string_view name, std::string_view state);
  static Error stop_timeout(std::string_view name, std::uint64_t timeout_secs);

  Kind kind() const { return kind_; }

 private:
  Error(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

  Kind kind_;
};

}  // namespace vexa_proc_sdk
