#pragma once
// Signed 64-bit decimal integers as the command line takes them: an optional '+' or '-' and
// decimal digits, nothing else (no spaces, no 0x, no octal), the whole int64 range and no more.

#include <cstdint>
#include <string_view>
#include <variant>

namespace vexa_cli {

// The value, or the reason it is not one ("invalid digit found in string", ...).
std::variant<std::int64_t, std::string_view> parse_decimal_i64(std::string_view text);

}  // namespace vexa_cli
