#pragma once
// The text of an operating-system error, as every layer of the program shows it.

#include <string>

namespace openrpc {

// "{description} (os error {error_number})", for example "No such file or directory (os error
// 2)"; the description is the C library's text for that errno value.
std::string os_error_text(int error_number);

}  // namespace openrpc
