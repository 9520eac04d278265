#include <openrpc/json/quick_check.hpp>

#include <openrpc/json/reader.hpp>
#include <openrpc/json/utf8.hpp>
#include "characters.hpp"
#include "numbers.hpp"
#include "strings.hpp"

#include <algorithm>
#include <cstring>

namespace openrpc::json {

namespace {

// Containers noted at most, whatever the text: past them, reading steps through the others.
constexpr std::size_t kMostNoted = 64 * 1024;
// A number cut by the end of the text so far is read again from its start; one that long is
// left to the exact reading instead of being read again at every piece of the text.
constexpr std::ptrdiff_t kLongestCutNumber = 64 * 1024;

[[gnu::always_inline]] inline const char* quick_ws(const char* p, const char* end) {
  while (p < end && is_ws(*p)) ++p;
  return p;
}

enum class Scan { Closed, Cut, Fault };

// The value of the four hexadecimal digits at p, or -1.
[[gnu::always_inline]] inline long hex4(const char* p) {
  long v = 0;
  for (int k = 0; k < 4; ++k) {
    const int d = hex_digit(p[k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The characters of a string from p (past its opening quote, or where an earlier scan was cut)
// up to its closing quote. On Closed, `p` is past the quote; on Cut, at the first character the
// text so far does not hold in full.
[[gnu::always_inline]] inline Scan scan_string(std::string_view text, const char*& p, bool final,
                                               StringScan<false>& scan) {
  const char* const end = text.data() + text.size();
  while (true) {
    p = scan.skip(p, end);
    if (p >= end) return final ? Scan::Fault : Scan::Cut;
    const auto c = static_cast<unsigned char>(*p);
    if (c == '"') {
      ++p;
      return Scan::Closed;
    }
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text, static_cast<std::size_t>(p - text.data()));
      if (!step.valid) return step.truncated && !final ? Scan::Cut : Scan::Fault;
      p += step.length;
      continue;
    }
    if (c != '\\') return Scan::Fault;  // a control character
    if (end - p < 2) return final ? Scan::Fault : Scan::Cut;
    if (unescape_letter(p[1])) {
      p += 2;
      continue;
    }
    if (p[1] != 'u') return Scan::Fault;
    if (end - p < 6) {
      for (const char* h = p + 2; h < end; ++h) {
        if (hex_digit(*h) < 0) return Scan::Fault;
      }
      return final ? Scan::Fault : Scan::Cut;
    }
    const long cp = hex4(p + 2);
    if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return Scan::Fault;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate stands only as the first of a pair; anything else after it is left
      // to the exact reading, which says what is wrong.
      if (end - p < 12) return final ? Scan::Fault : Scan::Cut;
      const long low = p[6] == '\\' && p[7] == 'u' ? hex4(p + 8) : -1;
      if (low < 0xDC00 || low > 0xDFFF) return Scan::Fault;
      p += 6;
    }
    p += 6;
  }
}

// Whether every byte from p to the end of the text may belong to one number: a number that the
// end of the text so far may have cut.
bool number_to_end(const char* p, const char* end) {
  for (; p < end; ++p) {
    const char c = *p;
    if (!is_digit(c) && c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E') return false;
  }
  return true;
}

enum class Number { Whole, Cut, Fault };

// The number at p, with `next` past it when Whole. A number that reaches the end of the text so
// far may go on in the bytes to come: it is Cut, unless no more come.
[[gnu::always_inline]] inline Number read_number(const char* p, const char* end, bool final,
                                                 const char*& next) {
  next = quick_number(p, end);
  if (next && (next != end || final)) return Number::Whole;
  if (final || !number_to_end(p, end)) return Number::Fault;
  return Number::Cut;
}

}  // namespace

QuickCheck::QuickCheck(std::size_t start, int depth, bool whole)
    : pos_(start), room_(kMaxDepth - depth), whole_(whole) {}

CheckedText QuickCheck::result() && {
  CheckedText checked;
  checked.sound = whole_ && state_ == State::Done;
  if (checked.sound) {
    std::sort(
        long_.begin(), long_.end(),
        [](const CheckedText::Span& a, const CheckedText::Span& b) { return a.start < b.start; });
    checked.long_containers = std::move(long_);
  }
  return checked;
}

// One loop with the position in a register, a label for each state, and the open containers
// as a stack of their closers. A token that the end of the text so far cuts sends the loop to
// `cut` with `p` where reading must begin again; white space or the place between two tokens
// sends it to `suspend` as it is.
QuickCheck::Outcome QuickCheck::run(std::string_view text, bool final) {
  const char* const base = text.data();
  const char* const end = base + text.size();
  const char* p = base + pos_;
  const char* token = p;  // where the token being read began
  int open = open_;
  State resume = state_;
  StringScan<false> strings;  // the text may have moved since the last call

  switch (state_) {
    case State::Value:
      goto value;
    case State::FirstValue:
      goto first_value;
    case State::After:
      goto after;
    case State::Key:
      goto key;
    case State::FirstKey:
      goto first_key;
    case State::Colon:
      goto colon;
    case State::InString:
      goto in_string;
    case State::InKey:
      goto in_key;
    case State::Done:
      goto done;
    case State::GaveUp:
      return Outcome::GaveUp;
  }

first_value:
  p = quick_ws(p, end);
  if (p >= end) {
    resume = State::FirstValue;
    goto suspend;
  }
  if (*p == ']') {
    ++p;
    goto closed;
  }
  goto value;

value:
  p = quick_ws(p, end);
  if (p >= end) {
    resume = State::Value;
    goto suspend;
  }
  token = p;
  switch (*p) {
    case '"':
      ++p;
      goto in_string;
    case '{':
    case '[':
      if (open >= room_) goto give_up;
      closers_[open] = static_cast<char>(*p + 2);  // '{' + 2 is '}', '[' + 2 is ']'
      starts_[open] = static_cast<std::size_t>(p - base);
      ++open;
      ++p;
      if (p[-1] == '{') goto first_key;
      goto first_value;
    case 't':
      if (end - p < 4) goto cut_literal;
      if (std::memcmp(p, "true", 4) != 0) goto give_up;
      p += 4;
      goto after;
    case 'f':
      if (end - p < 5) goto cut_literal;
      if (std::memcmp(p, "false", 5) != 0) goto give_up;
      p += 5;
      goto after;
    case 'n':
      if (end - p < 4) goto cut_literal;
      if (std::memcmp(p, "null", 4) != 0) goto give_up;
      p += 4;
      goto after;
    default: {
      const char* next;
      switch (read_number(p, end, final, next)) {
        case Number::Whole:
          break;
        case Number::Cut:
          resume = State::Value;
          goto cut;
        case Number::Fault:
          goto give_up;
      }
      p = next;
      // Long arrays of numbers (embeddings) stay in this loop from one number to the next.
      if (open != 0 && closers_[open - 1] == ']') {
        while (end - p >= 2 && *p == ',' && (is_digit(p[1]) || p[1] == '-')) {
          if (end - p > 64) {
            // Many at once; the loop's test then looks at the ',' it stopped at.
            const char* run = skip_number_run(p, end);
            if (run != p) {
              p = run;
              continue;
            }
          }
          token = p;
          switch (read_number(p + 1, end, final, next)) {
            case Number::Whole:
              break;
            case Number::Cut:
              resume = State::After;  // at the ','
              goto cut;
            case Number::Fault:
              goto give_up;
          }
          p = next;
        }
      }
      goto after;
    }
  }

cut_literal:
  if (final || std::memcmp(p,
                           token[0] == 't'   ? "true"
                           : token[0] == 'f' ? "false"
                                             : "null",
                           static_cast<std::size_t>(end - p)) != 0) {
    goto give_up;
  }
  resume = State::Value;
  goto cut;

in_string:
  switch (scan_string(text, p, final, strings)) {
    case Scan::Closed:
      goto after;
    case Scan::Cut:
      resume = State::InString;
      goto suspend;
    case Scan::Fault:
      goto give_up;
  }

after:
  if (open == 0) goto value_done;
  p = quick_ws(p, end);
  if (p >= end) {
    resume = State::After;
    goto suspend;
  }
  if (*p == ',') {
    ++p;
    if (closers_[open - 1] == '}') {
      // Most often the key's quote follows at once.
      if (p < end && *p == '"') {
        ++p;
        goto in_key;
      }
      goto key;
    }
    goto value;
  }
  if (*p != closers_[open - 1]) goto give_up;
  ++p;
  goto closed;

closed:  // p is past the closing bracket of the innermost container
  --open;
  if (whole_ && static_cast<std::size_t>(p - base) - starts_[open] >= kLongContainer &&
      long_.size() < kMostNoted) {
    long_.push_back({starts_[open], static_cast<std::size_t>(p - base)});
  }
  goto after;

first_key:
  p = quick_ws(p, end);
  if (p >= end) {
    resume = State::FirstKey;
    goto suspend;
  }
  if (*p == '}') {
    ++p;
    goto closed;
  }
  if (*p == '"') {
    ++p;
    goto in_key;
  }
  goto give_up;

key:
  p = quick_ws(p, end);
  if (p >= end) {
    resume = State::Key;
    goto suspend;
  }
  if (*p != '"') goto give_up;
  ++p;
  goto in_key;

in_key:
  switch (scan_string(text, p, final, strings)) {
    case Scan::Closed:
      goto colon;
    case Scan::Cut:
      resume = State::InKey;
      goto suspend;
    case Scan::Fault:
      goto give_up;
  }

colon:
  if (p < end && *p == ':') {  // most often right after the key
    ++p;
    goto value;
  }
  p = quick_ws(p, end);
  if (p >= end) {
    resume = State::Colon;
    goto suspend;
  }
  if (*p != ':') goto give_up;
  ++p;
  goto value;

value_done:
  if (!whole_) {
    pos_ = static_cast<std::size_t>(p - base);
    state_ = State::Done;
    return Outcome::Done;
  }
  goto done;

done:  // only white space may follow the value of a whole text
  p = quick_ws(p, end);
  if (p < end) goto give_up;
  pos_ = static_cast<std::size_t>(p - base);
  state_ = State::Done;
  return final ? Outcome::Done : Outcome::More;

cut:
  if (end - token > kLongestCutNumber) goto give_up;
  p = token;
  goto suspend;

suspend:
  if (final) goto give_up;
  pos_ = static_cast<std::size_t>(p - base);
  state_ = resume;
  open_ = open;
  return Outcome::More;

give_up:
  state_ = State::GaveUp;
  return Outcome::GaveUp;
}

CheckedText check_text(std::string_view text) {
  QuickCheck check = QuickCheck::whole_text();
  check.run(text, true);
  return std::move(check).result();
}

bool Reader::skip_plain_value() {
  QuickCheck check = QuickCheck::value(pos_, depth_);
  if (check.run(text_, true) != QuickCheck::Outcome::Done) return false;
  pos_ = check.end();
  first_ = false;
  return true;
}

}  // namespace openrpc::json
