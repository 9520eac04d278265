#pragma once
// JSON values kept as their text. A LazyValue is one value that the reader has checked in full
// (syntax, UTF-8, number ranges) and kept as a view into the text it came from, sharing the
// ownership of that text; it is looked into, or turned into a tree, only when someone asks.
// LazyValues is an array of them. Reading a large answer this way builds no tree for values that
// nobody reads in full.
//
// Looking into a value follows the tree's rules: a member given twice counts with its last value;
// an integer is a number written without fraction or exponent that fits a signed 64-bit integer
// (-0 is not one, it is the double -0.0); a number is any JSON number, as the nearest double.

#include "json/reader.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace openrpc::json {

class LazyValue {
 public:
  // null.
  LazyValue();
  // The compact text of a tree (for values built by hand).
  LazyValue(const boost::json::value& tree);  // NOLINT: a tree is a value too
  // `text` is one checked JSON value that `owner` keeps alive.
  LazyValue(std::shared_ptr<const std::string> owner, std::string_view text)
      : owner_(std::move(owner)), text_(text) {}

  std::string_view text() const { return text_; }
  bool is_object() const { return text_.front() == '{'; }
  bool is_array() const { return text_.front() == '['; }
  bool is_string() const { return text_.front() == '"'; }
  bool is_null() const { return text_.front() == 'n'; }
  bool is_number() const {
    return text_.front() == '-' || (text_.front() >= '0' && text_.front() <= '9');
  }

  // The value as a tree.
  boost::json::value to_value() const;

  friend bool operator==(const LazyValue& a, const LazyValue& b) {
    return a.to_value() == b.to_value();
  }
  friend bool operator==(const LazyValue& a, const boost::json::value& b) {
    return a.to_value() == b;
  }

 private:
  std::shared_ptr<const std::string> owner_;
  std::string_view text_;
};

class LazyValues {
 public:
  LazyValues() = default;
  // The compact texts of trees.
  LazyValues(const std::vector<boost::json::value>& trees);  // NOLINT: a list of values too
  LazyValues(std::shared_ptr<const std::string> owner, std::vector<std::string_view> elements)
      : owner_(std::move(owner)), elements_(std::move(elements)) {}

  std::size_t size() const { return elements_.size(); }
  bool empty() const { return elements_.empty(); }
  LazyValue operator[](std::size_t i) const { return {owner_, elements_[i]}; }
  LazyValue front() const { return (*this)[0]; }
  // The text of element i, valid as long as this list (or a LazyValue taken from it) lives.
  std::string_view text(std::size_t i) const { return elements_[i]; }

  // The elements as trees.
  std::vector<boost::json::value> to_values() const;

 private:
  std::shared_ptr<const std::string> owner_;
  std::vector<std::string_view> elements_;
};

// Looking into the text of a checked value (these never see text the reader has not checked).
namespace checked {

// The member `key` of an object (its last occurrence), or none when `value` is not an object or
// lacks the key.
std::optional<std::string_view> member(std::string_view value, std::string_view key);
// The same for several keys in one walk over the object: found[k] for keys[k].
void members(std::string_view value, std::span<const std::string_view> keys,
             std::span<std::optional<std::string_view>> found);
// The integer rule above, or none.
std::optional<std::int64_t> integer(std::string_view value);
// Any number as a double, or none.
std::optional<double> number(std::string_view value);
// A string's characters, or none. Escapes are undone into `scratch` where there are any.
std::optional<std::string_view> string(std::string_view value, std::string& scratch);
// The first `count` (or fewer) elements of an array; none when `value` is not an array.
std::optional<std::vector<std::string_view>> first_elements(std::string_view value,
                                                            std::size_t count);

}  // namespace checked

}  // namespace openrpc::json
