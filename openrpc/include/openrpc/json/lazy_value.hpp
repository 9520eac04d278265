#pragma once
// JSON values kept as their text. A LazyValue is one value that the reader has checked in full
// (syntax, UTF-8, number ranges) and kept as a view into the text it came from, sharing the
// ownership of that text; it is looked into (checked.hpp), or turned into a tree, only when
// someone asks. LazyValues is an array kept the same way. Reading a large answer this way
// builds no tree, and no list, for values that nobody reads in full.
//
// Values kept from a text that a whole-text check found sound also share what the check noted
// (CheckedText): walking them steps over each long container it noted in one lookup.

#include <openrpc/json/checked.hpp>
#include <openrpc/json/shared_text.hpp>

#include <boost/json/value.hpp>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace openrpc::json {

// What `check` noted of the text that `owner` holds; nothing without a check.
inline checked::Noted noted_in(const SharedText& owner,
                               const std::shared_ptr<const CheckedText>& check) {
  if (!check || !owner) return {};
  return {check.get(), owner->data()};
}

class LazyValue {
 public:
  // null.
  LazyValue();
  // The compact text of a tree (for values built by hand).
  LazyValue(const boost::json::value& tree);  // NOLINT: a tree is a value too
  // `text` is one checked JSON value that `owner` keeps alive.
  LazyValue(SharedText owner, std::string_view text) : owner_(std::move(owner)), text_(text) {}
  // The same, where `check` is what a whole-text check of all of `*owner` found.
  LazyValue(SharedText owner, std::string_view text, std::shared_ptr<const CheckedText> check)
      : owner_(std::move(owner)), text_(text), check_(std::move(check)) {}

  std::string_view text() const { return text_; }
  const SharedText& owner() const { return owner_; }
  const std::shared_ptr<const CheckedText>& check() const { return check_; }
  // The container ends noted in the owner's text, for looking into this value.
  checked::Noted noted() const { return noted_in(owner_, check_); }
  // The member `key` of an object (its last occurrence), or none (checked::member).
  std::optional<std::string_view> member(std::string_view key) const {
    return checked::member(text_, key, noted());
  }
  bool is_object() const { return text_.front() == '{'; }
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
  SharedText owner_;
  std::string_view text_;
  std::shared_ptr<const CheckedText> check_;
};

// An array kept as its text: its elements are found as they are walked, so that a long array
// costs no memory besides its text.
class LazyValues {
 public:
  // The texts of the elements, in order.
  class Iterator {
   public:
    using value_type = std::string_view;
    using reference = std::string_view;
    using pointer = void;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    std::string_view operator*() const { return {at_, static_cast<std::size_t>(end_ - at_)}; }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }

   private:
    friend class LazyValues;
    // At the first element of the array [first, last), or at its closing bracket.
    Iterator(const char* first, const char* last, checked::Noted noted);
    // At the element (or the closing bracket) that starts at p.
    void arrive(const char* p);

    const char* at_ = nullptr;  // the element, or the array's closing bracket
    const char* end_ = nullptr;
    const char* first_ = nullptr;  // the array's text
    const char* last_ = nullptr;
    checked::Noted noted_;
  };

  // An empty array.
  LazyValues();
  // The compact text of an array of trees (for values built by hand).
  LazyValues(const std::vector<boost::json::value>& trees);  // NOLINT: a list of values too
  // `text` is one checked JSON array that `owner` keeps alive.
  LazyValues(SharedText owner, std::string_view text) : owner_(std::move(owner)), text_(text) {}
  // The same, where `check` is what a whole-text check of all of `*owner` found.
  LazyValues(SharedText owner, std::string_view text, std::shared_ptr<const CheckedText> check)
      : owner_(std::move(owner)), text_(text), check_(std::move(check)) {}

  Iterator begin() const {
    return {text_.data(), text_.data() + text_.size(), noted_in(owner_, check_)};
  }
  Iterator end() const {
    Iterator at_end;
    at_end.at_ = text_.data() + text_.size() - 1;
    return at_end;
  }
  bool empty() const { return begin() == end(); }
  // The first element of an array that is not empty.
  LazyValue front() const { return {owner_, *begin(), check_}; }
  // The array's own text.
  std::string_view text() const { return text_; }
  const std::shared_ptr<const CheckedText>& check() const { return check_; }

 private:
  SharedText owner_;
  std::string_view text_;
  std::shared_ptr<const CheckedText> check_;
};

}  // namespace openrpc::json
