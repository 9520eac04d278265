// The decoding of a response body, as the transport does it: parse_rpc_response into the
// result record that the first byte picks (result_records.hpp); the rest of the input is the
// body. Properties:
// - a body that is not valid UTF-8 fails with exactly the fault of check_response_utf8;
// - the outcome is the record or an OpenRpcError of one of the kinds and texts that decoding
//   gives: Deserialization ("Response is not valid UTF-8: ", "Failed to parse response: ",
//   "Failed to deserialize result: "), RpcError (with its display text), InvalidResponse
//   ("Response contains neither result nor error"); no other exception escapes;
// - a body that gets past the envelope is valid UTF-8 and a JSON object, and the generic tree
//   of it, with the values of the unknown members of the envelope and of its error object taken
//   as null (decoding skips those whatever they hold), agrees with the outcome: "error" (not
//   null) gives the RpcError with its code, message and data, else "result" (not null) gives
//   the record or a result fault, else InvalidResponse;
// - an accepted record written back into a response decodes again and writes the same bytes;
// - decoding without trusting the whole-text check gives the same outcome as with it.

#include <openrpc/error/open_rpc_error.hpp>
#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>
#include <openrpc/transport/json_rpc.hpp>
#include "fuzz_check.hpp"
#include "result_records.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace json = openrpc::json;
using openrpc::OpenRpcError;
using Kind = OpenRpcError::Kind;

// The body read by the generic reader, or none when it is not JSON.
std::optional<json::value> tree_of(std::string_view body) {
  try {
    return json::parse(body);
  } catch (const json::JsonError&) {
    return std::nullopt;
  }
}

// The body with the value of each unknown member of the envelope, and of its error object,
// written as null; the body as it is where it is not such an object.
std::string without_unknown_values(std::string_view body) {
  std::string out;
  std::size_t copied = 0;
  json::Reader r(body);
  // Walks the object at the reader, keeping the values of `known` and nulling the others;
  // `inner` walks the value of a known key further.
  const auto walk = [&](const auto& self, std::initializer_list<std::string_view> known,
                        bool inner) -> void {
    r.begin_object();
    std::string_view key;
    while (r.next_key(key)) {
      const bool is_known = std::find(known.begin(), known.end(), key) != known.end();
      const bool is_error = inner && key == "error";
      r.object_colon();
      if (!is_known) {
        out.append(body.substr(copied, r.offset() - copied));
        r.ignore_value();
        out += "null";
        copied = r.offset();
      } else if (is_error && r.peek() == '{') {
        self(self, {"code", "message", "data"}, false);
      } else {
        r.skip_value();
      }
    }
  };
  try {
    if (r.peek() != '{') return std::string(body);
    walk(walk, {"jsonrpc", "result", "error", "id"}, true);
  } catch (const json::JsonError&) {
    return std::string(body);
  }
  out.append(body.substr(copied));
  return out;
}

// How far decoding got, as the generic tree of the body must show it.
enum class Outcome { Record, ResultFault, RpcError, NoResult };

// Checks the wording of a decoding failure; returns its outcome, or none when the envelope
// itself was not read.
std::optional<Outcome> check_failure(const OpenRpcError& e) {
  const std::string& m = e.message();
  switch (e.kind()) {
    case Kind::Deserialization:
      FUZZ_CHECK(e.display() == "Deserialization error: " + m, e.display());
      if (m.starts_with("Failed to deserialize result: ")) return Outcome::ResultFault;
      FUZZ_CHECK(m.starts_with("Failed to parse response: ") ||
                     m.starts_with("Response is not valid UTF-8: "),
                 m);
      return std::nullopt;
    case Kind::RpcError: {
      std::string display = "RPC error " + std::to_string(e.code()) + ": " + m;
      if (e.data()) display += " (data: " + json::to_string(*e.data()) + ")";
      FUZZ_CHECK(e.display() == display, e.display());
      return Outcome::RpcError;
    }
    case Kind::InvalidResponse:
      FUZZ_CHECK(m == "Response contains neither result nor error", m);
      FUZZ_CHECK(e.display() == "Invalid response: " + m, e.display());
      return Outcome::NoResult;
    default:
      FUZZ_CHECK(false, "unexpected kind: " + e.display());
  }
}

// Once the envelope was read, the body is a JSON object whose "error" (when present and not
// null) decides first, and whose "result" (when present and not null) comes next; an error's
// code, message and data are those of the tree.
void check_against_tree(std::string_view body, Outcome outcome, const OpenRpcError* e) {
  const std::optional<json::value> tree = tree_of(without_unknown_values(body));
  FUZZ_CHECK(tree && tree->is_object(), "the envelope was read from a body that is no object");
  const boost::json::object& response = tree->get_object();
  auto present = [&](std::string_view key) {
    const json::value* v = response.if_contains(key);
    return v && !v->is_null();
  };
  FUZZ_CHECK(present("error") == (outcome == Outcome::RpcError), "");
  if (outcome != Outcome::RpcError) {
    FUZZ_CHECK(present("result") == (outcome != Outcome::NoResult), "");
    return;
  }
  const boost::json::object& error = response.at("error").as_object();
  const json::value& code = error.at("code");
  FUZZ_CHECK(code.is_int64() && code.get_int64() == e->code(), e->display());
  const json::value& message = error.at("message");
  FUZZ_CHECK(message.is_string() && message.get_string() == e->message(), e->display());
  const json::value* data = error.if_contains("data");
  if (data && !data->is_null()) {
    FUZZ_CHECK(e->data() && json::to_string(*e->data()) == json::to_string(*data), e->display());
  } else {
    FUZZ_CHECK(!e->data(), e->display());
  }
}

// The outcome of decoding as one text: the record written, or the error's display.
template <class R>
std::string outcome_of(std::string_view body, const json::CheckedText& checked) {
  try {
    const R record = openrpc::decode_rpc_response<R>(body, nullptr, checked);
    if constexpr (vexa_fuzz::WritableRecord<R>) return "record " + json::to_json(record);
    return "record";
  } catch (const OpenRpcError& e) {
    return e.display();
  }
}

template <class R>
void check_body(std::string_view body) {
  FUZZ_CHECK(outcome_of<R>(body, json::check_text(body)) == outcome_of<R>(body, {}),
             "trusting the check changes the outcome");
  std::optional<std::string> utf8_fault;
  try {
    openrpc::check_response_utf8(body);
  } catch (const OpenRpcError& e) {
    FUZZ_CHECK(e.kind() == Kind::Deserialization &&
                   e.message().starts_with("Response is not valid UTF-8: "),
               e.display());
    utf8_fault = e.display();
  }
  const bool valid_utf8 = !utf8_fault;
  // Decoding checks UTF-8 first by itself: a body that is not UTF-8 fails with exactly the fault
  // of the separate check, whatever else is wrong with it.
  R record;
  try {
    record = openrpc::parse_rpc_response<R>(body);
  } catch (const OpenRpcError& e) {
    if (utf8_fault) {
      FUZZ_CHECK(e.display() == *utf8_fault, e.display() + " instead of " + *utf8_fault);
      return;
    }
    FUZZ_CHECK(!e.message().starts_with("Response is not valid UTF-8: "), e.display());
    if (const auto outcome = check_failure(e)) {
      check_against_tree(body, *outcome, &e);
    }
    return;
  }
  FUZZ_CHECK(valid_utf8, "decoded from invalid UTF-8");
  check_against_tree(body, Outcome::Record, nullptr);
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
