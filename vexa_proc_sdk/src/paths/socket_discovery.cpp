/*
 * Reads the variables through the given lookup and hands their values to the path rules, which do
 * the choosing.
 */
#include <vexa_proc_sdk/paths/socket_discovery.hpp>

#include <vexa_proc_sdk/paths/socket_paths.hpp>

namespace vexa_proc_sdk {

std::string discover_socket_path(const EnvLookup& env) {
  // All three variables are looked up before the rules run, even when the first one decides the
  // path.
  return proc_socket_path(utf8_variable(env, kProcSocketVariable),
                          utf8_variable(env, kSocketDirVariable),
                          utf8_variable(env, kHomeVariable));
}

std::string service_socket_dir(const EnvLookup& env) {
  // Two optional arguments select the overload from socket_paths.hpp, so this is not a recursive
  // call.
  return service_socket_dir(utf8_variable(env, kSocketDirVariable),
                            utf8_variable(env, kHomeVariable));
}

}  // namespace vexa_proc_sdk
