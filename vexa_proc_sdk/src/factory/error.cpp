/*
 * Builds one Error per failing step by joining fixed words, the subject's name and either the
 * inner error's text or the observed state. The inner exception is flattened into the message and
 * not kept, so later code can tell cases apart only by kind() and the text.
 */
#include <vexa_proc_sdk/factory/error.hpp>

namespace vexa_proc_sdk {
namespace {

// A string_view cannot be joined to a std::string with + before C++26, so it is copied into a
// string first.
std::string text(std::string_view s) {
  return std::string(s);
}

}  // namespace

Error Error::connect_default_socket(std::string_view path, const openrpc::OpenRpcError& e) {
  // The braces call the private constructor, which these static members may reach.
  return {Kind::Connect, "failed to connect to default socket " + text(path) + ": " + e.what()};
}

Error Error::action_set(std::string_view action, const openrpc::OpenRpcError& e) {
  return {Kind::ActionSet, "action_set failed for " + text(action) + ": " + e.what()};
}

Error Error::service_set(std::string_view name, const openrpc::OpenRpcError& e) {
  return {Kind::ServiceSet, "service_set failed for " + text(name) + ": " + e.what()};
}

Error Error::service_restart(std::string_view name, const openrpc::OpenRpcError& e) {
  return {Kind::ServiceRestart, "service_restart failed for " + text(name) + ": " + e.what()};
}

Error Error::service_status(std::string_view name, const openrpc::OpenRpcError& e) {
  return {Kind::ServiceStatus, "service_status failed for " + text(name) + ": " + e.what()};
}

Error Error::service_status_poll(const openrpc::OpenRpcError& e) {
  // The explicit std::string is needed because two character pointers cannot be added.
  return {Kind::ServiceStatus, std::string("service_status failed: ") + e.what()};
}

Error Error::service_stop(std::string_view name, const openrpc::OpenRpcError& e) {
  return {Kind::ServiceStop, "service_stop failed for " + text(name) + ": " + e.what()};
}

Error Error::startup_failed(std::string_view name, std::string_view state) {
  // The state is quoted as received: "web" in state "failed" ends in state 'failed'.
  return {Kind::StartupFailed, text(name) + ": startup failed \u2014 state '" + text(state) + "'"};
}

Error Error::startup_timeout(std::string_view name, std::uint64_t timeout_secs) {
  // For "web" and 30 this gives "web: startup timeout (30s)".
  return {Kind::StartupTimeout,
          text(name) + ": startup timeout (" + std::to_string(timeout_secs) + "s)"};
}

Error Error::stop_failed(std::string_view name, std::string_view state) {
  return {Kind::StopFailed, text(name) + ": stop failed \u2014 state '" + text(state) + "'"};
}

Error Error::stop_timeout(std::string_view name, std::uint64_t timeout_secs) {
  return {Kind::StopTimeout, text(name) + ": stop timeout (" + std::to_string(timeout_secs) + "s)"};
}

}  // namespace vexa_proc_sdk
