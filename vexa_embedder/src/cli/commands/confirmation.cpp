#include "confirmation.hpp"

#include <openrpc/json/utf8.hpp>

#include <poll.h>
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
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor shared in non-blocking mode: the answer has not come yet, so wait for it.
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    // Only end of input is an empty answer; anything else (a descriptor open for writing only,
    // a directory) is the command's failure.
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
  if (bytes.empty()) return -1;
  const openrpc::json::Utf8Step step = openrpc::json::decode_utf8(bytes, 0);
  if (!step.valid || step.length != bytes.size()) return -1;
  return static_cast<long>(step.value);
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
