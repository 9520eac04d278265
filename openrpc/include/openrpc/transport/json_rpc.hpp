#pragma once
// JSON-RPC 2.0 envelopes and the decoding of a response body into a result record.

#include <openrpc/error/open_rpc_error.hpp>
#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/record.hpp>

#include <cstdint>
#include <memory>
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
  // Other keys are skipped whatever their value: only its syntax is checked.
  static constexpr bool ignore_unknown_values = true;
  static constexpr auto fields() {
    return std::tuple{json::field("code", &JsonRpcError::code),
                      json::field("message", &JsonRpcError::message),
                      json::field("data", &JsonRpcError::data)};
  }
};

// The result of a response, decoded while the envelope is read: the record, or the fault that
// decoding it met. The fault waits until the envelope is known to be sound and to carry no
// error; a syntax fault inside the result is the envelope's own.
template <class R>
struct DecodedResult {
  std::optional<R> value;
  std::string fault;
};

}  // namespace openrpc

namespace openrpc::json {

template <class R>
struct Codec<DecodedResult<R>> {
  static DecodedResult<R> read(Reader& r) {
    const Reader::Mark start = r.mark();
    try {
      return {Codec<R>::read(r), {}};
    } catch (const JsonError& e) {
      // Whether the fault is one of type or of syntax, the value read again as plain JSON
      // tells: a syntax fault is found there again, at the same place.
      r.reset(start);
      r.skip_value();
      return {std::nullopt, e.message()};
    }
  }
};

}  // namespace openrpc::json

namespace openrpc {

// The envelope of a response with its result decoded into R in the same pass.
template <class R>
struct JsonRpcResponseOf {
  std::string jsonrpc;
  std::optional<DecodedResult<R>> result;  // absent when missing or null
  std::optional<JsonRpcError> error;
  std::uint64_t id = 0;

  static constexpr std::string_view record_name = "JsonRpcResponse";
  // Other keys are skipped whatever their value: only its syntax is checked. Inside "result",
  // which is any JSON value, every value is checked in full.
  static constexpr bool ignore_unknown_values = true;
  static constexpr auto fields() {
    return std::tuple{json::field("jsonrpc", &JsonRpcResponseOf::jsonrpc),
                      json::field("result", &JsonRpcResponseOf::result),
                      json::field("error", &JsonRpcResponseOf::error),
                      json::field("id", &JsonRpcResponseOf::id)};
  }
};

// Throws OpenRpcError (Deserialization, "Response is not valid UTF-8: ...") for a body that is
// not valid UTF-8.
void check_response_utf8(std::string_view body);

// Writes the request as compact JSON.
template <class P>
std::string serialize_request(const JsonRpcRequest<P>& request) {
  return json::to_json(request);
}

// Decodes a response body into the result record R, in one pass over it: the body must be one
// JSON-RPC response object; its "error" wins over its "result"; a response with neither fails;
// and the result must fit R. Values that the record keeps as text (json::LazyValue) point into
// `owner` when one is given.
// `checked` is what a whole-text check of the body found: a body found sound is read without
// being checked again, and the values kept from it step over the long containers it noted.
template <class R>
R decode_rpc_response(std::string_view body, json::SharedText owner, json::CheckedText checked) {
  JsonRpcResponseOf<R> envelope;
  try {
    json::Reader reader(body);
    // A copy: `body` is read again below, after the reader is gone.
    reader.keep_alive(owner);  // NOLINT(performance-unnecessary-value-param)
    reader.trust(std::make_shared<const json::CheckedText>(std::move(checked)));
    envelope = json::Codec<JsonRpcResponseOf<R>>::read(reader);
    reader.expect_end();
  } catch (const json::JsonError& e) {
    // A body that reads as JSON is valid UTF-8 (strings are checked, and every byte outside
    // them is ASCII), so the UTF-8 check, which comes first, is needed only here.
    check_response_utf8(body);
    throw OpenRpcError::deserialization(std::string("Failed to parse response: ") + e.what());
  }
  if (envelope.error) {
    throw OpenRpcError::rpc(envelope.error->code, std::move(envelope.error->message),
                            std::move(envelope.error->data));
  }
  if (!envelope.result) {
    throw OpenRpcError::invalid_response("Response contains neither result nor error");
  }
  if (!envelope.result->value) {
    // The fault is told without its place: the result is a value of its own, not the body.
    throw OpenRpcError::deserialization("Failed to deserialize result: " + envelope.result->fault);
  }
  return std::move(*envelope.result->value);
}

template <class R>
R parse_rpc_response(std::string_view body) {
  return decode_rpc_response<R>(body, nullptr, json::check_text(body));
}

// The same for a body whose ownership the result may share.
template <class R>
R parse_rpc_response(json::SharedText body) {
  std::string_view text = *body;
  return decode_rpc_response<R>(text, std::move(body), json::check_text(text));
}

// The same for a body already checked as a whole text while it arrived.
template <class R>
R parse_rpc_response(json::SharedText body, json::CheckedText checked) {
  std::string_view text = *body;
  return decode_rpc_response<R>(text, std::move(body), std::move(checked));
}

}  // namespace openrpc
