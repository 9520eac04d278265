// The decoding of one result record from a JSON text: the first byte picks the record
// (result_records.hpp), the rest is the text. Properties:
// - a fault is a JsonError, with its position inside the text; nothing else is thrown;
// - a text that a record accepts is valid JSON for the generic reader too;
// - an accepted record written back reads again, and writes the same bytes.

#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>
#include "fuzz_check.hpp"
#include "result_records.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace json = openrpc::json;

template <class R>
void check_record(std::string_view text) {
  R record;
  try {
    record = json::from_json<R>(text);
  } catch (const json::JsonError& e) {
    vexa_fuzz::check_fault_position(e, text);
    return;
  }
  try {
    json::parse(text);
  } catch (const json::JsonError& e) {
    FUZZ_CHECK(false, std::string("accepted as a record, not as JSON: ") + e.what());
  }
  if constexpr (vexa_fuzz::WritableRecord<R>) {
    const std::string written = json::to_json(record);
    const vexa_fuzz::ExactCopy copy(reinterpret_cast<const std::uint8_t*>(written.data()),
                                    written.size());
    try {
      FUZZ_CHECK(json::to_json(json::from_json<R>(copy.view())) == written, written);
    } catch (const json::JsonError& e) {
      FUZZ_CHECK(false, written + ": " + e.what());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const vexa_fuzz::ExactCopy text(data + 1, size - 1);
  vexa_fuzz::with_result_record(
      data[0], [&]<class R>(std::type_identity<R>) { check_record<R>(text.view()); });
  return 0;
}
