#pragma once
// UTF-8 checks with the "maximal subpart" counting of invalid sequences.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace openrpc::json {

struct Utf8Fault {
  std::size_t valid_up_to;  // length of the valid prefix
  std::optional<std::size_t>
      length;  // length of the invalid sequence; none when truncated at the end
};

std::optional<Utf8Fault> check_utf8(std::string_view bytes);

// "invalid utf-8 sequence of {n} bytes from index {i}" or
// "incomplete utf-8 byte sequence from index {i}".
std::string describe(const Utf8Fault& fault);

inline bool is_valid_utf8(std::string_view bytes) {
  return !check_utf8(bytes);
}

// The text with one U+FFFD in place of each maximal invalid subpart.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace openrpc::json
