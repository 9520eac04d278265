#pragma once
// The short string escapes of JSON, in one table: the reader undoes all of them, the writer uses
// every one but "\/" (a slash is written as itself).

#include <array>
#include <cstddef>

namespace openrpc::json {

struct ShortEscape {
  char letter;  // the character after the backslash
  char value;   // the character it stands for
};

inline constexpr std::array<ShortEscape, 8> kShortEscapes{{{'"', '"'},
                                                           {'\\', '\\'},
                                                           {'/', '/'},
                                                           {'b', '\b'},
                                                           {'f', '\f'},
                                                           {'n', '\n'},
                                                           {'r', '\r'},
                                                           {'t', '\t'}}};

namespace detail {

// Indexed by a byte: for decoding, the character an escape letter stands for; for encoding, the
// escape letter of a character. 0 where there is none.
struct EscapeTables {
  std::array<char, 256> decode{};
  std::array<char, 256> encode{};
};

constexpr EscapeTables make_escape_tables() {
  EscapeTables t{};
  for (const ShortEscape& e : kShortEscapes) {
    t.decode[static_cast<unsigned char>(e.letter)] = e.value;
    if (e.letter != '/') t.encode[static_cast<unsigned char>(e.value)] = e.letter;
  }
  return t;
}

inline constexpr EscapeTables kEscapeTables = make_escape_tables();

}  // namespace detail

// The character that "\{letter}" stands for, or 0 when it is not a short escape ('u' included).
constexpr char unescape_letter(char letter) {
  return detail::kEscapeTables.decode[static_cast<unsigned char>(letter)];
}

// The letter of the short escape the writer uses for `c`, or 0 when it writes `c` otherwise.
constexpr char escape_letter(char c) {
  return detail::kEscapeTables.encode[static_cast<unsigned char>(c)];
}

}  // namespace openrpc::json
