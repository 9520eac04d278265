#pragma once
// What the JSON tests share: a record with values kept as text, and the outcome of reading a
// text two ways ("accepted", or the fault with its place), for tests that compare them.

#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace json_test {

// A result record with a list of values and a value, both kept as text.
struct Listing {
  std::optional<openrpc::json::LazyValues> hits;
  std::optional<openrpc::json::LazyValue> info;
  static constexpr std::string_view record_name = "Listing";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("hits", &Listing::hits),
                      openrpc::json::field("info", &Listing::info)};
  }
};

// Read into a tree.
inline std::string tree_outcome(std::string_view text) {
  try {
    openrpc::json::parse(text);
  } catch (const openrpc::json::JsonError& e) {
    return e.what();
  }
  return "accepted";
}

// Checked and skipped, as values kept as text are.
inline std::string skip_outcome(std::string_view text) {
  try {
    openrpc::json::Reader reader(text);
    reader.skip_value();
    reader.expect_end();
  } catch (const openrpc::json::JsonError& e) {
    return e.what();
  }
  return "accepted";
}

}  // namespace json_test
