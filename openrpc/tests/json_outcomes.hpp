#pragma once
// The outcome of reading a text two ways, for tests that compare them: "accepted", or the
// fault with its place.

#include "json/reader.hpp"

#include <string>
#include <string_view>

namespace json_outcomes {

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

}  // namespace json_outcomes
