/*
 * Turns a UTF-8 fault in a response body into a Deserialization error; a sound body passes
 * silently.
 */
#include <openrpc/transport/json_rpc.hpp>

#include <openrpc/json/utf8.hpp>

namespace openrpc {

void check_response_utf8(std::string_view body) {
  if (auto fault = json::check_utf8(body)) {
    throw OpenRpcError::deserialization("Response is not valid UTF-8: " + json::describe(*fault));
  }
}

}  // namespace openrpc
