#include <openrpc/json/element_walk.hpp>

#include "strings.hpp"
#include "walk.hpp"

#include <cstdint>
#include <cstring>

namespace openrpc::json::checked {

namespace {

using Strings = StringScan<true>;

// The closing quote of the string whose characters start at p; `escaped` is set when the string
// has a backslash.
[[gnu::always_inline]] inline const char* closing_quote(Strings& strings, const char* p,
                                                        const char* last, bool& escaped) {
  while (true) {
    p = strings.skip(p, last);
    if (*p == '"') return p;
    escaped = true;
    p += 2;  // the backslash and the character it escapes
  }
}

// Which of the two keys a key is.
enum class Key { Other, Text, Number };

// A key written as it is, with its closing quote, as a word of up to eight bytes and the mask
// of its bytes, so that a key in the text is told by one load and one compare; longer keys are
// compared byte by byte.
struct KeyBytes {
  explicit KeyBytes(std::string key) : quoted(std::move(key) + '"') {
    if (quoted.size() > 8) return;
    std::memcpy(&word, quoted.data(), quoted.size());
    mask = quoted.size() == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * quoted.size())) - 1;
  }
  // Whether the key's characters, as they are, and its closing quote start at p; [p, last)
  // must hold more bytes than the key.
  [[gnu::always_inline]] bool at(const char* p, const char* last) const {
    if (mask != 0 && last - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      return (w & mask) == word;
    }
    return static_cast<std::size_t>(last - p) >= quoted.size() &&
           std::memcmp(p, quoted.data(), quoted.size()) == 0;
  }
  std::string_view characters() const { return {quoted.data(), quoted.size() - 1}; }

  std::string quoted;
  std::uint64_t word = 0;
  std::uint64_t mask = 0;  // 0: longer than a word
};

// The walk's text, scan and keys, handed by value into the steps, so that the bounds and the
// keys' words stay in registers: a store of the scan's state could otherwise alias them.
struct Walk {
  const char* first;
  const char* last;
  Strings& strings;
  std::string& scratch;
  const KeyBytes& text_key;
  const KeyBytes& number_key;
  std::string_view absent_text;
};

// The key whose text starts at the quote at `at`, with `close` set to its closing quote. The
// keys are most often written as they are, so those are compared as bytes first.
[[gnu::always_inline]] inline Key key_at(Walk w, const char* at, const char*& close) {
  if (w.text_key.at(at + 1, w.last)) {
    close = at + w.text_key.quoted.size();
    return Key::Text;
  }
  if (w.number_key.at(at + 1, w.last)) {
    close = at + w.number_key.quoted.size();
    return Key::Number;
  }
  bool escaped = false;
  close = closing_quote(w.strings, at + 1, w.last, escaped);
  if (!escaped) return Key::Other;  // other bytes, so other characters
  const std::string characters = walk::unescaped({at, static_cast<std::size_t>(close + 1 - at)});
  return characters == w.text_key.characters()     ? Key::Text
         : characters == w.number_key.characters() ? Key::Number
                                                   : Key::Other;
}

// The members of the element at `at`, with `at` moved past the element. The last member of each
// key counts; their values are read once the object ends.
template <bool Wide>
[[gnu::always_inline]] inline ElementMembers element_at(Walk w, const char*& at) {
  if (*at != '{') {
    at = walk::value_end<Wide>(at, w.first, w.last);
    return {w.absent_text, {}};
  }
  const char* text = nullptr;
  const char* text_end = nullptr;
  bool text_escaped = false;
  std::string_view number;
  at = walk::skip_ws(at + 1);
  while (*at != '}') {
    const char* close;
    const Key key = key_at(w, at, close);
    at = walk::skip_ws(walk::skip_ws(close + 1) + 1);  // past the colon
    const char* const value = at;
    if (*at == '"') {
      bool escaped = false;
      at = closing_quote(w.strings, at + 1, w.last, escaped) + 1;
      if (key == Key::Text) {
        text = value;
        text_end = at;
        text_escaped = escaped;
      } else if (key == Key::Number) {
        number = {};
      }
    } else {
      at = walk::value_end<Wide>(at, w.first, w.last);
      const bool is_number = *value == '-' || static_cast<unsigned>(*value - '0') < 10;
      if (key == Key::Text) {
        text = nullptr;
      } else if (key == Key::Number) {
        number = is_number ? std::string_view(value, static_cast<std::size_t>(at - value))
                           : std::string_view();
      }
    }
    at = walk::skip_ws(at);
    if (*at == ',') at = walk::skip_ws(at + 1);
  }
  ++at;
  if (!text) return {w.absent_text, number};
  if (!text_escaped)
    return {std::string_view(text + 1, static_cast<std::size_t>(text_end - text - 2)), number};
  w.scratch = walk::unescaped({text, static_cast<std::size_t>(text_end - text)});
  return {std::string_view(w.scratch), number};
}

}  // namespace

struct ElementWalk::State {
  const char* p;  // the next element, or the list's closing bracket
  const char* first;
  const char* last;
  KeyBytes text_key;
  KeyBytes number_key;
  std::string_view absent_text;
  Strings strings;
  std::string scratch;
};

ElementWalk::ElementWalk(std::string_view list, std::string text_key, std::string number_key,
                         std::string_view absent_text)
    : state_(new State{walk::skip_ws(list.data() + 1),
                       list.data(),
                       list.data() + list.size(),
                       KeyBytes(std::move(text_key)),
                       KeyBytes(std::move(number_key)),
                       absent_text,
                       {},
                       {}}) {}

ElementWalk::~ElementWalk() = default;

bool ElementWalk::next(ElementMembers& element) {
  State& s = *state_;
  const char* p = s.p;
  const char* const first = s.first;
  const char* const last = s.last;
  if (*p == ']' && p + 1 == last) return false;
  const Walk w{first, last, s.strings, s.scratch, s.text_key, s.number_key, s.absent_text};
  element = last - first >= 16 ? element_at<true>(w, p) : element_at<false>(w, p);
  p = walk::skip_ws(p);
  s.p = *p == ',' ? walk::skip_ws(p + 1) : p;
  return true;
}

}  // namespace openrpc::json::checked
