#pragma once
// JSON-RPC 2.0 envelopes and the decoding of a response body into a result record.

#include "error/open_rpc_error.hpp"
#include "json/record.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace openrpc {

template <class P>
struct JsonRpcRequest {
  std::string jsonrpc = "2.0";
  std::string method;
  P params;
  std::uint64_t id = 0;

  static constexpr std::string_view record_name = "JsonRpcRequest";
  static constexpr auto fields() {
    return std::tuple{json::field("jsonrpc", &JsonRpcRequest::jsonrpc),
                      json::field("method", &JsonRpcRequest::method),
                      json::field("params", &JsonRpcRequest::params),
                      json::field("id", &JsonRpcRequest::id)};
  }
};

struct JsonRpcError {
  std::int64_t code = 0;
  std::string message;
  std::optional<boost::json::value> data;

  static constexpr std::string_view record_name = "JsonRpcError";
  static constexpr auto fields() {
    return std::tuple{json::field("code", &JsonRpcError::code),
                      json::field("message", &JsonRpcError::message),
                      json::field("data", &JsonRpcError::data)};
  }
};

// The envelope of a response. The result is kept as its place in the body, so that it is read
// once, straight into the result record, after the error check.
struct JsonRpcResponse {
  std::string jsonrpc;
  std::optional<json::RawValue> result;  // absent when missing or null
  std::optional<JsonRpcError> error;
  std::uint64_t id = 0;

  static constexpr std::string_view record_name = "JsonRpcResponse";
  static constexpr auto fields() {
    return std::tuple{json::field("jsonrpc", &JsonRpcResponse::jsonrpc),
                      json::field("result", &JsonRpcResponse::result),
                      json::field("error", &JsonRpcResponse::error),
                      json::field("id", &JsonRpcResponse::id)};
  }
};

// Step 2 of decoding: the whole body as one response object.
// Throws OpenRpcError (Deserialization, "Failed to parse response: ...").
JsonRpcResponse parse_rpc_envelope(std::string_view body);

// Step 1: throws OpenRpcError (Deserialization, "Response is not valid UTF-8: ...").
void check_response_utf8(std::string_view body);

// Writes the request as compact JSON.
template <class P>
std::string serialize_request(const JsonRpcRequest<P>& request) {
  return json::to_json(request);
}

// Steps 2 to 5: the body (already checked to be UTF-8) into the result record R.
template <class R>
R parse_rpc_response(std::string_view body) {
  JsonRpcResponse envelope = parse_rpc_envelope(body);
  if (envelope.error) {
    throw OpenRpcError::rpc(envelope.error->code, std::move(envelope.error->message),
                            std::move(envelope.error->data));
  }
  if (!envelope.result) {
    throw OpenRpcError::invalid_response("Response contains neither result nor error");
  }
  try {
    json::Reader reader(body, envelope.result->offset);
    return json::Codec<R>::read(reader);
  } catch (const json::JsonError& e) {
    // The fault is told without its place: the result is a value of its own, not the body.
    std::string message = "Failed to deserialize result: ";
    message += e.message();  // appended: GCC 12 warns wrongly on "literal" + std::string here
    throw OpenRpcError::deserialization(std::move(message));
  }
}

}  // namespace openrpc
