// The decoding of a response body, as the transport does it: the UTF-8 check, then
// parse_rpc_response into the result record that the first byte picks (result_records.hpp);
// the rest of the input is the body. Properties:
// - the outcome is the record or an OpenRpcError of one of the kinds and texts that decoding
//   gives: Deserialization ("Response is not valid UTF-8: ", "Failed to parse response: ",
//   "Failed to deserialize result: "), RpcError (with its display text), InvalidResponse
//   ("Response contains neither result nor error"); no other exception escapes;
// - a body that gets past the envelope is valid UTF-8 and valid JSON;
// - an accepted record written back into a response decodes again and writes the same bytes.

#include "error/open_rpc_error.hpp"
#include "fuzz_check.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "result_records.hpp"
#include "transport/json_rpc.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace json = openrpc::json;
using openrpc::OpenRpcError;
using Kind = OpenRpcError::Kind;

bool is_valid_json(std::string_view text) {
  try {
    json::parse(text);
    return true;
  } catch (const json::JsonError&) {
    return false;
  }
}

// Checks a decoding failure; returns whether the envelope was read (the body is then JSON).
bool check_failure(const OpenRpcError& e) {
  const std::string& m = e.message();
  switch (e.kind()) {
    case Kind::Deserialization:
      FUZZ_CHECK(e.display() == "Deserialization error: " + m, e.display());
      if (m.starts_with("Failed to deserialize result: ")) return true;
      FUZZ_CHECK(m.starts_with("Failed to parse response: "), m);
      return false;
    case Kind::RpcError: {
      std::string display = "RPC error " + std::to_string(e.code()) + ": " + m;
      if (e.data()) display += " (data: " + json::to_string(*e.data()) + ")";
      FUZZ_CHECK(e.display() == display, e.display());
      return true;
    }
    case Kind::InvalidResponse:
      FUZZ_CHECK(m == "Response contains neither result nor error", m);
      FUZZ_CHECK(e.display() == "Invalid response: " + m, e.display());
      return true;
    default:
      FUZZ_CHECK(false, "unexpected kind: " + e.display());
  }
}

template <class R>
void check_body(std::string_view body) {
  bool valid_utf8 = true;
  try {
    openrpc::check_response_utf8(body);
  } catch (const OpenRpcError& e) {
    FUZZ_CHECK(e.kind() == Kind::Deserialization &&
                   e.message().starts_with("Response is not valid UTF-8: "),
               e.display());
    valid_utf8 = false;
  }
  // The transport stops at a UTF-8 fault; decoding such a body anyway must fail cleanly too.
  R record;
  try {
    record = openrpc::parse_rpc_response<R>(body);
  } catch (const OpenRpcError& e) {
    if (check_failure(e)) {
      FUZZ_CHECK(valid_utf8, "envelope read from invalid UTF-8: " + e.display());
      FUZZ_CHECK(is_valid_json(body), "envelope read from invalid JSON: " + e.display());
    }
    return;
  }
  FUZZ_CHECK(valid_utf8, "decoded from invalid UTF-8");
  FUZZ_CHECK(is_valid_json(body), "decoded from invalid JSON");
  if constexpr (vexa_fuzz::WritableRecord<R>) {
    const std::string written = json::to_json(record);
    const std::string response = R"({"jsonrpc":"2.0","result":)" + written + R"(,"id":1})";
    const vexa_fuzz::ExactCopy copy(reinterpret_cast<const std::uint8_t*>(response.data()),
                                    response.size());
    try {
      FUZZ_CHECK(json::to_json(openrpc::parse_rpc_response<R>(copy.view())) == written, response);
    } catch (const OpenRpcError& e) {
      FUZZ_CHECK(false, response + ": " + e.display());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const vexa_fuzz::ExactCopy body(data + 1, size - 1);
  vexa_fuzz::with_result_record(
      data[0], [&]<class R>(std::type_identity<R>) { check_body<R>(body.view()); });
  return 0;
}
