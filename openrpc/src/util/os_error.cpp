/*
 * Turns errno values into text and tells by a code's category whether it holds one.
 */
#include <openrpc/util/os_error.hpp>

namespace openrpc {

std::string os_error_text(int error_number) {
  return std::system_category().message(error_number) + " (os error " +
         std::to_string(error_number) + ")";
}

bool is_os_error(const std::error_code& code) {
  return code.category() == std::system_category() || code.category() == std::generic_category();
}

// Boost has category objects of its own, so the std comparison cannot serve here.
bool is_os_error(const boost::system::error_code& code) {
  return code.category() == boost::system::system_category() ||
         code.category() == boost::system::generic_category();
}

}  // namespace openrpc
