#pragma once
// The quick check: one loop over the text that accepts a JSON value made of the common parts
// (strings of valid UTF-8 with short escapes and \u escapes, surrogates only in high-low pairs;
// numbers below 10^309, literals, arrays and objects up to the nesting limit) and gives up on
// anything else, faults included, which the exact reading then reads again and describes. A value
// it accepts, the exact reading accepts too, and reads the same way.
//
// The check can go on as the text grows: a text that arrives piece by piece is checked as far
// as it has come, and a token that the end of the text so far cuts is read again once more
// bytes are there (a string is taken up again where it was left). When the last byte lands,
// only the tail is left to check.

#include <cstddef>
#include <string_view>
#include <vector>

namespace openrpc::json {

// Nesting up to this many arrays and objects is read; one level deeper is a fault.
inline constexpr int kMaxDepth = 128;

// What a check of a whole text knows of it once it has ended.
struct CheckedText {
  // Where a long array or object starts and ends in the text.
  struct Span {
    std::size_t start;
    std::size_t end;
  };

  // The text is one sound JSON value, with nothing but white space around it.
  bool sound = false;
  // The long arrays and objects of a sound text (not necessarily all of them), by start.
  std::vector<Span> long_containers;
};

class QuickCheck {
 public:
  // Containers of at least this many bytes are noted, so that reading the checked text can step
  // over them without walking them.
  static constexpr std::size_t kLongContainer = 4096;

  enum class Outcome {
    More,    // the text so far is sound as far as it goes; more is due
    Done,    // the value (or the whole text) is sound and complete
    GaveUp,  // a fault, or something the quick check leaves to the exact reading
  };

  // A check of the value that starts at byte `start`, inside `depth` open arrays and objects.
  static QuickCheck value(std::size_t start, int depth) { return QuickCheck(start, depth, false); }
  // A check of a whole text: one value with white space around it; notes the long containers.
  static QuickCheck whole_text() { return QuickCheck(0, 0, true); }

  // Goes on over `text`, all the text so far (from the same first byte at every call; it only
  // grows between calls). `final`: no more bytes will come.
  Outcome run(std::string_view text, bool final);

  // Past the value, once a value check is Done.
  std::size_t end() const { return pos_; }
  // Once a whole-text check has run with `final`: what it knows of the text.
  CheckedText result() &&;

 private:
  enum class State : unsigned char {
    Value,       // a value is due
    FirstValue,  // a value or the ']' of an empty array is due
    After,       // a value has ended
    Key,         // a key is due
    FirstKey,    // a key or the '}' of an empty object is due
    Colon,       // the ':' after a key is due
    InString,    // inside a string value
    InKey,       // inside a key
    Done,        // the value has ended (a whole text: only white space may follow)
    GaveUp,
  };

  QuickCheck(std::size_t start, int depth, bool whole);

  std::size_t pos_;
  State state_ = State::Value;
  int open_ = 0;  // arrays and objects open at pos_
  int room_;      // how many may be open at once
  bool whole_;
  char closers_[kMaxDepth];        // the closing bracket of each open container
  std::size_t starts_[kMaxDepth];  // where each open container started
  std::vector<CheckedText::Span> long_;
};

// A whole-text check of a text that is all there.
CheckedText check_text(std::string_view text);

}  // namespace openrpc::json
