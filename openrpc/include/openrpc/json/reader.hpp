#pragma once
// A strict RFC 8259 reader that works as a cursor over the text, so that typed records can be
// read straight from the bytes (no intermediate tree) and every fault names its position.
//
// Fault positions follow one rule: a fault found at a byte points at that byte (its 1-based
// column), a fault at the end of the text points just past the last byte, and a fault about a
// value that was read whole (wrong type, missing or duplicate field) points just past what was
// consumed.

#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/shared_text.hpp>

#include <boost/json/storage_ptr.hpp>
#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace openrpc::json {

using value = boost::json::value;

// A reader fault: the message plus where it was found.
class JsonError : public std::runtime_error {
 public:
  JsonError(std::string message, std::size_t line, std::size_t column);
  const std::string& message() const { return message_; }
  std::size_t line() const { return line_; }
  std::size_t column() const { return column_; }

 private:
  std::string message_;
  std::size_t line_;
  std::size_t column_;
};

class Reader {
 public:
  static constexpr int kMaxDepth = json::kMaxDepth;

  // Reads `text` starting at byte `start`; positions are counted from the start of `text`.
  explicit Reader(std::string_view text, std::size_t start = 0);

  // Skips white space and returns the next byte without consuming it, or -1 at the end.
  int peek();
  std::size_t offset() const { return pos_; }
  std::string_view text() const { return text_; }

  // The text's owner, when the caller shares it: values kept as text (LazyValue) then point
  // into it instead of copying.
  void keep_alive(SharedText owner) { owner_ = std::move(owner); }
  const SharedText& owner() const { return owner_; }

  // The whole text is known to be sound (`checked.sound`, from a whole-text QuickCheck):
  // skipping a value then only steps over it. `checked` must outlive the reader.
  void trust(const CheckedText& checked) {
    shared_check_.reset();
    checked_ = checked.sound ? &checked : nullptr;
  }
  // The same, sharing the check with the values kept from the owner's text, which then step
  // over the long containers it noted.
  void trust(std::shared_ptr<const CheckedText> checked) {
    if (!checked->sound) return;
    checked_ = checked.get();
    shared_check_ = std::move(checked);
  }
  // The check to keep with a value kept from the owner's text, or null.
  std::shared_ptr<const CheckedText> check_to_keep() const {
    if (!owner_ || owner_->data() != text_.data() || owner_->size() != text_.size()) return {};
    return shared_check_;
  }

  // A place in the text to come back to, for reading a value a second way.
  struct Mark {
    std::size_t pos;
    int depth;
    bool first;
  };
  Mark mark() const { return {pos_, depth_, first_}; }
  void reset(const Mark& m) {
    pos_ = m.pos;
    depth_ = m.depth;
    first_ = m.first;
  }

  // Fails with "trailing characters" unless only white space is left.
  void expect_end();

  // Reads any value into a tree. Duplicate keys: the last value wins, at the first key's place.
  value read_value();
  // Checks and skips one value.
  void skip_value();
  // Steps over one value that nothing reads, as the unknown members of a record whose unknown
  // keys are skipped whatever their value: only its syntax is checked, so a number beyond the
  // range of a double or an escape of a lone surrogate passes.
  void ignore_value();

  // Object walking for record readers. begin_object consumes '{' (the caller checked peek()).
  void begin_object();
  // Reads the next key (consuming the separator before it) or returns false after the closing '}'.
  // The key stays valid until the next call.
  bool next_key(std::string_view& key);
  // Consumes the ':' after a key.
  void object_colon();

  // Array walking. begin_array consumes '['.
  void begin_array();
  // Returns true when another element follows (consuming the ',' before it), false after ']'.
  bool next_element();

  // Typed scalars; each fails with "invalid type: {found}, expected {expected}" (or
  // "invalid value: ..." for an integer out of range) and consumes nothing on a syntax fault.
  bool read_bool(std::string_view expected = "a boolean");
  std::string read_string(std::string_view expected = "a string");
  std::int64_t read_i64(std::string_view expected = "i64");
  std::uint64_t read_u64(std::string_view expected = "u64");
  double read_f64(std::string_view expected = "f64");
  // True (and the null consumed) when the next value is null.
  bool read_null();

  // Consumes the next value and fails with "invalid type: {what it was}, expected {expected}".
  [[noreturn]] void fail_invalid_type(std::string_view expected);
  // Fails at the current position, just past what was consumed.
  [[noreturn]] void fail_here(std::string message) const;
  // Fails pointing at the byte at `index` (or at the end of the text).
  [[noreturn]] void fail_at(std::size_t index, std::string message) const;

 private:
  enum class NumberKind { I64, U64, F64 };
  struct Number {
    NumberKind kind;
    std::int64_t i;
    std::uint64_t u;
    double d;
    bool negative_zero = false;  // written "-0": an integer to the typed readers, -0.0 in trees
  };

  void skip_ws();
  [[noreturn]] void fail_after(std::size_t end, std::string message) const;
  // numbers.cpp.
  Number parse_number();
  // What a skip checks: everything that reading the value would (Checked), or its syntax alone.
  enum class Check { Checked, SyntaxOnly };
  // Checks a number as parse_number does, converting it only where that could fail; with
  // SyntaxOnly, only its grammar.
  void skip_number(Check check = Check::Checked);
  // The quick check of skip_value (quick_check.cpp): true, with the value consumed, for a value
  // that is sound and made of the common parts; false for anything else, faults included,
  // which the exact check then reads again to describe.
  bool skip_plain_value();
  void skip_value_exactly(Check check = Check::Checked);
  bool next_key(std::string_view& key, Check check);
  // skip_value in a text known to be sound.
  void skip_checked_value();
  // Parses a string (the caller saw '"'; strings.cpp); the result is in scratch_ unless it
  // needed no copy.
  // With SyntaxOnly a \u escape is not paired: a lone surrogate passes, its text then unusable.
  std::string_view parse_string_view(Check check = Check::Checked);
  void parse_literal(std::string_view rest);
  // Consumes the separator before the next item of an array or object and returns true, or
  // consumes the closing bracket and returns false.
  bool next_item(char close, const char* eof_inside, const char* expected_separator);
  void enter();
  void leave() { --depth_; }
  [[noreturn]] void fail_eof(std::string message) const {
    fail_at(text_.size(), std::move(message));
  }

  std::string_view text_;
  std::size_t pos_;
  int depth_ = 0;
  bool first_ = false;  // no separator is due before the next key or element
  std::string scratch_;
  boost::json::storage_ptr storage_;  // where read_value builds its trees
  bool arena_ = false;
  SharedText owner_;
  const CheckedText* checked_ = nullptr;
  std::shared_ptr<const CheckedText> shared_check_;  // checked_, where it is shared
  int quick_failures_ = 0;  // quick checks given up on around the current value
};

// Reads exactly one value from the whole text (white space around it allowed).
value parse(std::string_view text);

}  // namespace openrpc::json
