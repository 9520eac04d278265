#include <openrpc/json/element_walk.hpp>

#include "strings.hpp"
#include "walk.hpp"

#include <cstdint>
#include <cstring>
#include <string>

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

// A key as it is most often written, its characters as they are and its closing quote: compared
// with the bytes of a key in one load of eight where it fits in them, as a call to memcmp costs
// more than the short keys it compares.
class KeyBytes {
 public:
  explicit KeyBytes(std::string key) : bytes_(std::move(key) + '"') {
    if (bytes_.size() > sizeof word_) return;
    std::memcpy(&word_, bytes_.data(), bytes_.size());
    mask_ = bytes_.size() == sizeof mask_ ? ~std::uint64_t{0}
                                          : (std::uint64_t{1} << (8 * bytes_.size())) - 1;
  }
  // The key's characters, without the quote.
  std::string_view characters() const { return {bytes_.data(), bytes_.size() - 1}; }
  std::size_t size() const { return bytes_.size(); }
  // Whether the bytes from p, before `last`, start with the key and its quote.
  [[gnu::always_inline]] bool starts(const char* p, const char* last) const {
    if (mask_ != 0 && last - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      return ((w ^ word_) & mask_) == 0;
    }
    return static_cast<std::size_t>(last - p) >= bytes_.size() &&
           std::memcmp(p, bytes_.data(), bytes_.size()) == 0;
  }

 private:
  std::string bytes_;
  std::uint64_t word_ = 0;
  std::uint64_t mask_ = 0;  // none where the key does not fit in eight bytes
};

}  // namespace

struct ElementWalk::State {
  const char* p;  // the next element, or the list's closing bracket
  const char* first;
  const char* last;
  KeyBytes text_key;
  KeyBytes number_key;
  Strings strings;
  std::string scratch;

  // The key whose text starts at the quote at p, with `close` set to its closing quote. The keys
  // are most often written as they are, so those are compared as bytes first; the bytes read are
  // inside the list, as a key is followed by at least a colon, a value and the object's and the
  // list's closing brackets, which are longer than the keys compared here.
  [[gnu::always_inline]] Key key_at(const char* at, const char*& close) {
    if (text_key.starts(at + 1, last)) {
      close = at + text_key.size();
      return Key::Text;
    }
    if (number_key.starts(at + 1, last)) {
      close = at + number_key.size();
      return Key::Number;
    }
    bool escaped = false;
    close = closing_quote(strings, at + 1, last, escaped);
    if (!escaped) return Key::Other;  // other bytes, so other characters
    const std::string characters = walk::unescaped({at, static_cast<std::size_t>(close + 1 - at)});
    return characters == text_key.characters()     ? Key::Text
           : characters == number_key.characters() ? Key::Number
                                                   : Key::Other;
  }

  // The members of the element at p, with p moved past the element. The last member of each key
  // counts; their values are read once the object ends.
  template <bool Wide>
  ElementMembers element_at(const char*& at) {
    if (*at != '{') {
      at = walk::value_end<Wide>(at, first, last);
      return {};
    }
    const char* text = nullptr;
    const char* text_end = nullptr;
    bool text_escaped = false;
    std::string_view number;
    at = walk::skip_ws(at + 1);
    while (*at != '}') {
      const char* close;
      const Key key = key_at(at, close);
      at = walk::skip_ws(walk::skip_ws(close + 1) + 1);  // past the colon
      const char* const value = at;
      if (*at == '"') {
        bool escaped = false;
        at = closing_quote(strings, at + 1, last, escaped) + 1;
        if (key == Key::Text) {
          text = value;
          text_end = at;
          text_escaped = escaped;
        } else if (key == Key::Number) {
          number = {};
        }
      } else {
        at = walk::value_end<Wide>(at, first, last);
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
    if (!text) return {std::nullopt, number};
    if (!text_escaped)
      return {std::string_view(text + 1, static_cast<std::size_t>(text_end - text - 2)), number};
    scratch = walk::unescaped({text, static_cast<std::size_t>(text_end - text)});
    return {std::string_view(scratch), number};
  }
};

ElementWalk::ElementWalk(std::string_view list, std::string text_key, std::string number_key)
    : state_(new State{walk::skip_ws(list.data() + 1),
                       list.data(),
                       list.data() + list.size(),
                       KeyBytes(std::move(text_key)),
                       KeyBytes(std::move(number_key)),
                       {},
                       {}}) {}

ElementWalk::~ElementWalk() = default;

bool ElementWalk::next(ElementMembers& element) {
  State& s = *state_;
  if (*s.p == ']' && s.p + 1 == s.last) return false;
  const char* p = s.p;
  element = s.last - s.first >= 16 ? s.element_at<true>(p) : s.element_at<false>(p);
  p = walk::skip_ws(p);
  s.p = *p == ',' ? walk::skip_ws(p + 1) : p;
  return true;
}

}  // namespace openrpc::json::checked
