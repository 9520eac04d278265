#pragma once
// What every fuzz target shares: a property check that stops the run with its reason, an exact
// copy of the input (so that AddressSanitizer sees any read past its end), and the bounds check
// of a JSON reader fault's position.

#include <openrpc/json/reader.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace vexa_fuzz {

// libFuzzer records the input of any abort() as a crash.
[[noreturn]] inline void property_failed(const char* file, int line, const char* what,
                                         std::string_view detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  if (!detail.empty()) {
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  }
  std::abort();
}

#define FUZZ_CHECK(condition, detail)                                                         \
  do {                                                                                        \
    if (!(condition))                                                                         \
      ::vexa_fuzz::property_failed(__FILE__, __LINE__, #condition, std::string_view(detail)); \
  } while (false)

// A heap block of exactly `size` bytes holding a copy of `data`.
class ExactCopy {
 public:
  ExactCopy(const std::uint8_t* data, std::size_t size) : bytes_(new char[size]), size_(size) {
    for (std::size_t i = 0; i < size; ++i) bytes_[i] = static_cast<char>(data[i]);
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_;
};

// A fault's line is one of the text's lines and its column at most one past that line's end.
inline void check_fault_position(const openrpc::json::JsonError& e, std::string_view text) {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size() && line < e.line(); ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  FUZZ_CHECK(e.line() >= 1 && line == e.line(), e.what());
  std::size_t line_end = text.find('\n', line_start);
  if (line_end == std::string_view::npos) line_end = text.size();
  FUZZ_CHECK(e.column() <= line_end - line_start, e.what());
  const std::string where =
      " at line " + std::to_string(e.line()) + " column " + std::to_string(e.column());
  FUZZ_CHECK(std::string_view(e.what()) == e.message() + where, e.what());
}

}  // namespace vexa_fuzz
