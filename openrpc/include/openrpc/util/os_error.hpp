#pragma once
// The text of an operating-system error, as every layer of the program shows it, and which
// error codes are such errors.

#include <boost/system/error_code.hpp>

#include <string>
#include <system_error>

namespace openrpc {

// "{description} (os error {error_number})", for example "No such file or directory (os error
// 2)"; the description is the C library's text for that errno value.
std::string os_error_text(int error_number);

// Whether the code holds an errno value: its category is the system or the generic one. Such a
// code is shown with os_error_text; any other with its category's own message.
bool is_os_error(const std::error_code& code);
bool is_os_error(const boost::system::error_code& code);

}  // namespace openrpc
