/*
 * Reads the string literals of a JSON text and quotes strings for error messages. A literal
 * without escapes is returned as a view of the text itself; at the first escape the reading moves
 * to a second loop that builds the unescaped characters in the reader's scratch buffer. Both loops
 * check the UTF-8, and the faults that end the first loop early are reported by the second.
 */
#include "strings.hpp"

#include <openrpc/json/reader.hpp>
#include <openrpc/json/utf8.hpp>
#include "characters.hpp"

namespace openrpc::json {

std::string quote_debug(std::string_view s) {
  static const char* hex = "0123456789abcdef";
  std::string out = "\"";
  for (const char byte : s) {
    // As a plain char, a byte of a UTF-8 sequence may be negative and would pass for a control
    // character below.
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += hex[c >> 4];
          out += hex[c & 0xF];
          out += '}';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// pos_ must be on the opening quote and ends past the closing one. A result in scratch_ holds only
// until another string with an escape is read.
std::string_view Reader::parse_string_view(Check check) {
  ++pos_;  // the opening quote
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  const auto plain_end = [&] {
    return static_cast<std::size_t>(skip_plain(text_.data() + pos_, text_.data() + n) -
                                    text_.data());
  };
  // Fast path: a run of plain bytes up to the closing quote needs no copy.
  while (true) {
    pos_ = plain_end();
    if (pos_ >= n) break;
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      // For "ab" in quotes at the start of a text, start is 1 and pos_ is 3: the length is 2, and
      // pos_ moves on to 4.
      return text_.substr(start, pos_++ - start);
    }
    if (c == '\\' || c < 0x20) break;
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text_, pos_);
      if (!step.valid) fail_at(pos_, "invalid unicode code point");
      pos_ += step.length;
    } else {
      ++pos_;
    }
  }
  // Keeps what the first loop has already checked and replaces the string read before.
  scratch_.assign(text_.data() + start, pos_ - start);
  while (true) {
    const std::size_t run = pos_;
    pos_ = plain_end();
    scratch_.append(text_.data() + run, pos_ - run);
    if (pos_ >= n) fail_eof("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      ++pos_;
      return scratch_;
    }
    if (c < 0x20) fail_at(pos_, "control character (\\u0000-\\u001F) found while parsing a string");
    if (c >= 0x80) {
      const Utf8Step step = decode_utf8(text_, pos_);
      if (!step.valid) fail_at(pos_, "invalid unicode code point");
      scratch_.append(text_.data() + pos_, step.length);
      pos_ += step.length;
      continue;
    }
    if (c != '\\') {
      scratch_ += static_cast<char>(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= n) fail_eof("EOF while parsing a string");
    const char e = text_[pos_];
    if (const char plain = unescape_letter(e)) {
      scratch_ += plain;
      ++pos_;
      continue;
    }
    switch (e) {
      case 'u': {
        // Starts with pos_ on the u and ends on the last digit, so that the step at the end of the
        // loop passes it.
        auto read_hex4 = [&]() -> std::uint32_t {
          std::uint32_t v = 0;
          for (int k = 0; k < 4; ++k) {
            ++pos_;
            if (pos_ >= n) fail_eof("EOF while parsing a string");
            int d = hex_digit(text_[pos_]);
            if (d < 0) fail_at(pos_, "invalid escape");
            v = v * 16 + static_cast<std::uint32_t>(d);
          }
          return v;
        };
        std::uint32_t cp = read_hex4();
        // Surrogates go unpaired here, so a lone one is accepted.
        if (check == Check::SyntaxOnly) break;  // the text is not used
        if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at(pos_, "lone leading surrogate in hex escape");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (pos_ + 1 >= n) fail_eof("EOF while parsing a string");
          if (text_[pos_ + 1] != '\\') fail_at(pos_ + 1, "unexpected end of hex escape");
          if (pos_ + 2 >= n) fail_eof("EOF while parsing a string");
          if (text_[pos_ + 2] != 'u') fail_at(pos_ + 2, "unexpected end of hex escape");
          // Moves to the second u, where read_hex4 expects to start.
          pos_ += 2;
          std::uint32_t lo = read_hex4();
          if (lo < 0xDC00 || lo > 0xDFFF) fail_at(pos_, "lone leading surrogate in hex escape");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        append_utf8(scratch_, cp);
        break;
      }
      default:
        fail_at(pos_, "invalid escape");
    }
    ++pos_;
  }
}

}  // namespace openrpc::json
