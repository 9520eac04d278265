#include "cli/commands/confirmation.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <system_error>

namespace vexa_cli::commands {

std::string read_answer_line(int fd) {
  // Byte by byte, so that input after the answer stays unread for whoever reads it next.
  std::string line;
  for (;;) {
    char c;
    ssize_t n = ::read(fd, &c, 1);
    if (n == 1) {
      line += c;
      if (c == '\n') return line;
      continue;
    }
    if (n == 0) return line;
    if (errno == EINTR) continue;
    // A standard input that was closed by the caller is treated as empty, not as a fault.
    if (errno == EBADF) return line;
    throw std::system_error(errno, std::generic_category(), "reading the answer");
  }
}

namespace {

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Decodes the well-formed UTF-8 sequence that fills `bytes` exactly; -1 otherwise.
long decode_exact(std::string_view bytes) {
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  auto continuation = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
  switch (bytes.size()) {
    case 1:
      return b(0) < 0x80 ? b(0) : -1;
    case 2:
      if (b(0) < 0xC2 || b(0) > 0xDF || !continuation(1)) return -1;
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: {
      if ((b(0) & 0xF0) != 0xE0 || !continuation(1) || !continuation(2)) return -1;
      long c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      return (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) ? -1 : c;
    }
    default:
      // Every white-space character takes at most three bytes.
      return -1;
  }
}

// The length of the white-space character that starts `text`, or 0.
std::size_t leading_space(std::string_view text) {
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
    long c = decode_exact(text.substr(0, n));
    if (c >= 0) return is_white_space(static_cast<char32_t>(c)) ? n : 0;
  }
  return 0;
}

// The length of the white-space character that ends `text`, or 0.
std::size_t trailing_space(std::string_view text) {
  for (std::size_t n = 1; n <= 3 && n <= text.size(); ++n) {
    long c = decode_exact(text.substr(text.size() - n));
    if (c >= 0) return is_white_space(static_cast<char32_t>(c)) ? n : 0;
  }
  return 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = leading_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_space(text)) text.remove_suffix(n);
  return text;
}

bool confirms(std::string_view answer) {
  std::string_view trimmed = trim_white_space(answer);
  return trimmed == "y" || trimmed == "Y";
}

}  // namespace vexa_cli::commands
