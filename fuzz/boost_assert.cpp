// Boost's own assertions stay on in the fuzz build (-DBOOST_ENABLE_ASSERT_HANDLER) and stop the
// run like any other finding, except for one that is known to be wrong.
//
// Beast 1.81, basic_parser::parse_chunk_header, asserts "n >= 5" when it parses the last chunk
// again after waiting for the end of its trailer. Five bytes are "\r\n0\r\n", a CRLF after an
// earlier chunk plus the last chunk's line; a body whose first chunk is the last one has no
// CRLF before it, so "0\r\n" followed by one more byte is a valid state with four. Without the
// assertion the code re-reads the line it has already checked and goes on correctly, which is
// what every other build of the program (-DNDEBUG) does; fuzz/regressions/http_response/ holds
// such answers.

#include <boost/assert.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace boost {

void assertion_failed_msg(char const* expr, char const* msg, char const* function, char const* file,
                          long line) {
  std::fprintf(stderr, "%s:%ld: %s: Boost assertion `%s' failed%s%s\n", file, line, function, expr,
               msg ? ": " : "", msg ? msg : "");
  std::abort();
}

void assertion_failed(char const* expr, char const* function, char const* file, long line) {
  const bool beast_last_chunk_again = std::strcmp(expr, "n >= 5") == 0 &&
                                      std::strstr(function, "parse_chunk_header") != nullptr &&
                                      std::strstr(file, "beast/http/impl/basic_parser.ipp");
  if (beast_last_chunk_again) return;
  assertion_failed_msg(expr, nullptr, function, file, line);
}

}  // namespace boost
