#pragma once
// The yes/no confirmation of `clear`: one line of input, trimmed of Unicode white space, which
// confirms only when it is exactly "y" or "Y".

#include <string>
#include <string_view>

namespace vexa_cli::commands {

// Reads from `fd` up to and including the first line feed, or to the end of input. A
// non-blocking descriptor is waited on until a line or the end arrives. Every read failure,
// a closed descriptor included, throws std::system_error.
std::string read_answer_line(int fd);

// `text` without the Unicode white space (White_Space property) at either end. Bytes that do
// not form valid UTF-8 are not white space.
std::string_view trim_white_space(std::string_view text);

bool confirms(std::string_view answer);

}  // namespace vexa_cli::commands
