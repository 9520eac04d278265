#pragma once
// Looking into the text of a checked value: text the reader has checked in full (syntax, UTF-8,
// number ranges), such as the text of a LazyValue or of a whole body a QuickCheck found sound.
// The lookups follow a tree's rules: a member given twice counts with its last value; an
// integer is a number written without fraction or exponent that fits a signed 64-bit integer
// (-0 included, as 0); a number is any JSON number, as the nearest double.
//
// Every lookup may be given the container ends that a whole-text check noted (Noted): it then
// steps over each noted container in one lookup instead of walking it, and finds the same.

#include <openrpc/json/quick_check.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace openrpc::json {

namespace checked {

// The ends of the long arrays and objects of a text, as a whole-text check noted them, and the
// text's first byte, from which they count. Any value inside that text may be looked into with
// them. Without them (`checked` null), as for text that no check noted, a walk walks.
struct Noted {
  const CheckedText* checked = nullptr;
  const char* base = nullptr;
};

// The member `key` of an object (its last occurrence), or none when `value` is not an object or
// lacks the key.
std::optional<std::string_view> member(std::string_view value, std::string_view key,
                                       Noted noted = {});
// The same for several keys in one walk over the object: found[k] for keys[k].
void members(std::string_view value, std::span<const std::string_view> keys,
             std::span<std::optional<std::string_view>> found, Noted noted = {});
// The integer rule above, or none.
std::optional<std::int64_t> integer(std::string_view value);
// Any number as a double, or none.
std::optional<double> number(std::string_view value);
// A string's characters, or none. Escapes are undone into `scratch` where there are any.
std::optional<std::string_view> string(std::string_view value, std::string& scratch);
// The first `count` (or fewer) elements of an array; none when `value` is not an array.
std::optional<std::vector<std::string_view>> first_elements(std::string_view value,
                                                            std::size_t count, Noted noted = {});

}  // namespace checked

// The double a JSON number's text stands for (the text is a valid JSON number): the nearest
// double, zero or a subnormal for tiny values, infinity past the largest double.
double number_from_text(std::string_view number);

}  // namespace openrpc::json
