/*
 * Walks a JSON text once from left to right, either building a Boost.JSON tree, handing typed
 * scalars to a caller, or stepping over values. One position, pos_, is shared by all of it: peek
 * moves it past white space and shows the next byte, and the parsing methods then start on that
 * byte. Containers follow a fixed order: begin_array or begin_object, then next_element or
 * next_key until it returns false, with object_colon after each key and the item consumed before
 * the next call. Skipping tries the quick check first and falls back to the exact reading, which
 * finds the fault and its place. Faults leave as a thrown JsonError, and the code after a failing
 * call relies on that.
 */
#include <openrpc/json/reader.hpp>

#include <openrpc/json/checked.hpp>
#include <openrpc/json/writer.hpp>
#include "characters.hpp"
#include "numbers.hpp"
#include "strings.hpp"

#include "walk.hpp"

#include <boost/json/array.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <string>

namespace openrpc::json {

JsonError::JsonError(std::string message, std::size_t line, std::size_t column)
    : std::runtime_error(message + " at line " + std::to_string(line) + " column " +
                         std::to_string(column)),
      message_(std::move(message)),
      line_(line),
      column_(column) {}

// A start other than 0 begins in the middle of the text, yet lines and columns in errors still
// count from the beginning of the whole text. The reader holds only a view, so the characters must
// outlive it.
Reader::Reader(std::string_view text, std::size_t start) : text_(text), pos_(start) {}

void Reader::skip_ws() {
  while (pos_ < text_.size() && is_ws(text_[pos_])) ++pos_;
}

// The cast to unsigned char keeps a byte such as 0xFF at 255, distinct from the -1 that means the
// end of the text.
int Reader::peek() {
  skip_ws();
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

// The position is worked out only when something fails, by a pass over the text from its start, so
// that normal reading keeps no line count.
void Reader::fail_after(std::size_t end, std::string message) const {
  // Line and column of the position just past `end` bytes: columns count bytes since the last
  // line feed, so a fault at the first byte of a line is column 1 and the end of "" column 0.
  std::size_t line = 1, column = 0;
  for (std::size_t i = 0; i < end && i < text_.size(); ++i) {
    if (text_[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  throw JsonError(std::move(message), line, column);
}

// Reports the last byte consumed, which suits a fault known only after a whole value was read.
void Reader::fail_here(std::string message) const {
  fail_after(pos_, std::move(message));
}

void Reader::fail_at(std::size_t index, std::string message) const {
  fail_after(index < text_.size() ? index + 1 : text_.size(), std::move(message));
}

void Reader::expect_end() {
  if (peek() != -1) fail_at(pos_, "trailing characters");
}

// Exactly kMaxDepth open containers are allowed. This bounds the recursion of read_value and
// skip_value_exactly, and the quick check derives its room from the same limit.
void Reader::enter() {
  if (++depth_ > kMaxDepth) fail_at(pos_, "recursion limit exceeded");
}

// ---- literals ------------------------------------------------------------------------------

void Reader::parse_literal(std::string_view rest) {
  // `rest` is the literal without its first letter. What follows the literal is not looked at: for
  // "nullx" the x is left for the caller's next step to refuse.
  ++pos_;  // the first letter, already checked
  for (char expected : rest) {
    if (pos_ >= text_.size()) fail_eof("EOF while parsing a value");
    if (text_[pos_] != expected) fail_at(pos_, "expected ident");
    ++pos_;
  }
}

// ---- generic values ------------------------------------------------------------------------

value Reader::read_value() {
  // Every value of one reader lives in one arena: building a large tree costs no more than one
  // allocation per block, and the values keep the arena alive for as long as they live.
  if (!arena_) {
    storage_ = boost::json::make_shared_resource<boost::json::monotonic_resource>();
    arena_ = true;
  }
  int c = peek();
  switch (c) {
    case -1:
      fail_eof("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      return value(nullptr, storage_);
    case 't':
      parse_literal("rue");
      return value(true, storage_);
    case 'f':
      parse_literal("alse");
      return value(false, storage_);
    case '"':
      // The view may point into the scratch buffer, which a later string overwrites, so the
      // characters are copied into the arena here.
      return boost::json::string(parse_string_view(), storage_);
    case '[': {
      begin_array();
      boost::json::array arr(storage_);
      while (next_element()) arr.push_back(read_value());
      return arr;
    }
    case '{': {
      begin_object();
      boost::json::object obj(storage_);
      std::string_view key;
      std::string owned;
      while (next_key(key)) {
        // A key that needed unescaping lives in the scratch buffer, which the value reuses.
        if (key.data() < text_.data() || key.data() >= text_.data() + text_.size()) {
          owned.assign(key);
          key = owned;
        }
        object_colon();
        value v = read_value();
        // The last of several equal keys wins: {"a":1,"a":2} gives one member, a, with the value
        // 2.
        obj.insert_or_assign(key, std::move(v));
      }
      return obj;
    }
    default:
      if (c == '-' || is_digit(static_cast<char>(c))) {
        Number num = parse_number();
        switch (num.kind) {
          case NumberKind::I64:
            return value(num.i, storage_);
          case NumberKind::U64:
            return value(num.u, storage_);
          case NumberKind::F64:
            return value(num.d, storage_);
        }
      }
      fail_at(pos_, "expected value");
  }
}

void Reader::skip_value() {
  // Take [[[x]]] with a fault at x: the outer array fails the quick check and raises the count to
  // 1, the middle one raises it to 2, and the inner one goes straight to the exact reading.
  if (checked_) return skip_checked_value();
  // A value the quick check gives up on is read again exactly; inside that, its elements are
  // tried quickly once more, but not the elements of an element that failed too, so that a
  // value is read at most three times however deep it is.
  if (quick_failures_ >= 2) return skip_value_exactly();
  const Mark start = mark();
  if (skip_plain_value()) return;
  reset(start);
  struct Count {
    int& failures;
    explicit Count(int& f) : failures(++f) {}
    ~Count() { --failures; }
  } count(quick_failures_);
  // The count is lowered again when this returns or throws, so the next sibling gets its own quick
  // attempt.
  skip_value_exactly();
}

void Reader::ignore_value() {
  if (checked_) return skip_checked_value();
  // What the quick check finds sound passes the syntax too.
  const Mark start = mark();
  if (skip_plain_value()) return;
  reset(start);
  skip_value_exactly(Check::SyntaxOnly);
}

// Reports no faults of its own: it relies on checked_ describing this very text, because the walk
// only looks for where the value ends.
void Reader::skip_checked_value() {
  // Called for its side effect alone: the walk must begin at the first byte of the value, not at
  // white space.
  peek();
  const char* const first = text_.data();
  const char* const last = first + text_.size();
  const char* const p = first + pos_;
  const checked::Noted noted{checked_, first};
  // The form of the walk depends on the size of the whole text, not on what remains after p.
  const char* const end = text_.size() >= 16
                              ? checked::walk::value_end<true>(p, first, last, noted)
                              : checked::walk::value_end<false>(p, first, last, noted);
  pos_ = static_cast<std::size_t>(end - first);
  // An exactly read container also leaves the flag false, so the enclosing container expects a
  // separator next.
  first_ = false;
}

void Reader::skip_value_exactly(Check check) {
  // The elements of a value read exactly: those of a checked value are tried quickly first;
  // a value checked for its syntax alone is read exactly throughout, the quick check having
  // given up on the whole.
  const auto element = [&] {
    if (check == Check::Checked) {
      skip_value();
    } else {
      skip_value_exactly(check);
    }
  };
  int c = peek();
  switch (c) {
    case -1:
      fail_eof("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      return;
    case 't':
      parse_literal("rue");
      return;
    case 'f':
      parse_literal("alse");
      return;
    case '"':
      // The view is dropped; the call is made for its checks and to move past the string.
      parse_string_view(check);
      return;
    case '[':
      begin_array();
      while (next_element()) element();
      return;
    case '{': {
      begin_object();
      std::string_view key;
      while (next_key(key, check)) {
        object_colon();
        element();
      }
      return;
    }
    default:
      if (c == '-' || is_digit(static_cast<char>(c))) {
        skip_number(check);
        return;
      }
      fail_at(pos_, "expected value");
  }
}

// ---- objects and arrays --------------------------------------------------------------------

void Reader::begin_object() {
  // Entering comes before the step over the bracket, so that a depth fault is reported at the
  // bracket.
  enter();
  ++pos_;
  skip_ws();
  if (pos_ >= text_.size()) fail_eof("EOF while parsing an object");
  // The first key is read by next_key; mark that no separator is due yet.
  first_ = true;
}

// Returns true with pos_ on the first byte of the next item, or false once the closing bracket is
// consumed and the depth lowered. For "[1,2]" the calls stop at 1, at 2, then past the bracket.
// One first_ flag serves every depth, because the first call in a container clears it, and an
// inner container leaves it false for the outer one.
bool Reader::next_item(char close, const char* eof_inside, const char* expected_separator) {
  int c = peek();
  // No separator is due and the end of the text needs no test here, begin_array and begin_object
  // having ruled it out. In "[,1]" the comma is taken for an item, and reading that item fails.
  if (first_) {
    first_ = false;
  } else if (c != close) {
    if (c == -1) fail_eof(eof_inside);
    if (c != ',') fail_at(pos_, expected_separator);
    ++pos_;
    c = peek();
    // A closing bracket is accepted only in place of a comma, so "[1,]" fails at the bracket.
    if (c == close) fail_at(pos_, "trailing comma");
    if (c == -1) fail_eof("EOF while parsing a value");
    return true;
  }
  if (c == close) {
    ++pos_;
    leave();
    return false;
  }
  return true;
}

bool Reader::next_key(std::string_view& key) {
  return next_key(key, Check::Checked);
}

bool Reader::next_key(std::string_view& key, Check check) {
  if (!next_item('}', "EOF while parsing an object", "expected `,` or `}`")) return false;
  if (peek() != '"') fail_at(pos_, "key must be a string");
  // The key may lie in the scratch buffer, so the caller must use or copy it before reading
  // another string.
  key = parse_string_view(check);
  return true;
}

void Reader::object_colon() {
  int c = peek();
  if (c == -1) fail_eof("EOF while parsing an object");
  if (c != ':') fail_at(pos_, "expected `:`");
  ++pos_;
}

void Reader::begin_array() {
  enter();
  ++pos_;
  skip_ws();
  if (pos_ >= text_.size()) fail_eof("EOF while parsing a list");
  first_ = true;
}

bool Reader::next_element() {
  return next_item(']', "EOF while parsing a list", "expected `,` or `]`");
}

// ---- typed scalars -------------------------------------------------------------------------

void Reader::fail_invalid_type(std::string_view expected) {
  // Reads the unwanted value to name it in the message, so a malformed one raises its own syntax
  // fault instead. Scalars are consumed and the position is their last byte; arrays and objects
  // are only named, with pos_ still on the bracket, so a text that starts with "[" reports column
  // 0.
  int c = peek();
  std::string found;
  switch (c) {
    case -1:
      fail_eof("EOF while parsing a value");
    case 'n':
      parse_literal("ull");
      found = "null";
      break;
    case 't':
      parse_literal("rue");
      found = "boolean `true`";
      break;
    case 'f':
      parse_literal("alse");
      found = "boolean `false`";
      break;
    case '"':
      found = "string " + quote_debug(parse_string_view());
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (c == '-' || is_digit(static_cast<char>(c))) {
        Number num = parse_number();
        switch (num.kind) {
          case NumberKind::I64:
            found = "integer `" + std::to_string(num.i) + "`";
            break;
          case NumberKind::U64:
            found = "integer `" + std::to_string(num.u) + "`";
            break;
          case NumberKind::F64:
            found = "floating point `" + format_plain_double(num.d) + "`";
            break;
        }
        break;
      }
      fail_at(pos_, "expected value");
  }
  fail_here("invalid type: " + found + ", expected " + std::string(expected));
}

// On false only white space has been passed, so the caller can go on to read the value as another
// type.
bool Reader::read_null() {
  if (peek() != 'n') return false;
  parse_literal("ull");
  return true;
}

bool Reader::read_bool(std::string_view expected) {
  int c = peek();
  if (c == 't') {
    parse_literal("rue");
    return true;
  }
  if (c == 'f') {
    parse_literal("alse");
    return false;
  }
  fail_invalid_type(expected);
}

std::string Reader::read_string(std::string_view expected) {
  if (peek() != '"') fail_invalid_type(expected);
  return std::string(parse_string_view());
}

std::int64_t Reader::read_i64(std::string_view expected) {
  int c = peek();
  // At the end of the text c is -1, which is no digit either, and fail_invalid_type then reports
  // the EOF.
  if (c != '-' && !is_digit(static_cast<char>(c))) fail_invalid_type(expected);
  std::size_t start = pos_;
  Number num = parse_number();
  if (num.kind == NumberKind::I64) return num.i;
  // A negative zero that did not come back as I64 is still accepted as the integer 0.
  if (num.negative_zero) return 0;
  if (num.kind == NumberKind::U64) {
    fail_here("invalid value: integer `" + std::to_string(num.u) + "`, expected " +
              std::string(expected));
  }
  // A number with a fraction, such as 1.5, is read a second time from its start, so that it is
  // reported as a floating point of the wrong type rather than as an integer out of range.
  pos_ = start;
  fail_invalid_type(expected);
}

std::uint64_t Reader::read_u64(std::string_view expected) {
  int c = peek();
  if (c != '-' && !is_digit(static_cast<char>(c))) fail_invalid_type(expected);
  std::size_t start = pos_;
  Number num = parse_number();
  if (num.kind == NumberKind::U64) return num.u;
  if (num.negative_zero) return 0;
  if (num.kind == NumberKind::I64) {
    // A number that is not negative may arrive as I64 and fits as it is; a negative one, such as
    // -5, is an integer of an invalid value.
    if (num.i >= 0) return static_cast<std::uint64_t>(num.i);
    fail_here("invalid value: integer `" + std::to_string(num.i) + "`, expected " +
              std::string(expected));
  }
  pos_ = start;
  fail_invalid_type(expected);
}

double Reader::read_f64(std::string_view expected) {
  int c = peek();
  if (c != '-' && !is_digit(static_cast<char>(c))) fail_invalid_type(expected);
  Number num = parse_number();
  switch (num.kind) {
    case NumberKind::I64:
      // Integers are accepted as doubles, and beyond 2^53 they may be rounded: 9007199254740993
      // becomes 9007199254740992.
      return static_cast<double>(num.i);
    case NumberKind::U64:
      return static_cast<double>(num.u);
    case NumberKind::F64:
      return num.d;
  }
  return num.d;
}

// The tree shares ownership of its arena, so it outlives the reader made here. Anything but white
// space after the value is a fault: "1 2" fails at column 3.
value parse(std::string_view text) {
  Reader r(text);
  value v = r.read_value();
  r.expect_end();
  return v;
}

}  // namespace openrpc::json
