#include <openrpc/util/os_error.hpp>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>
#include <boost/beast/http/error.hpp>

#include <cerrno>
#include <future>
#include <system_error>

namespace openrpc {
namespace {

TEST(OsErrorText, DescriptionThenNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EBADF), "Bad file descriptor (os error 9)");
  EXPECT_EQ(os_error_text(EAGAIN), "Resource temporarily unavailable (os error 11)");
}

// Codes of the system and generic categories hold errno values; the same rule for both kinds of
// code, as the transport sees Boost's and the program the standard library's.
TEST(IsOsError, SystemAndGenericCategoriesOnly) {
  EXPECT_TRUE(is_os_error(std::error_code(ECONNREFUSED, std::system_category())));
  EXPECT_TRUE(is_os_error(std::make_error_code(std::errc::broken_pipe)));
  EXPECT_FALSE(is_os_error(std::make_error_code(std::future_errc::no_state)));
  EXPECT_FALSE(is_os_error(std::make_error_code(std::io_errc::stream)));

  EXPECT_TRUE(
      is_os_error(boost::system::error_code(ECONNREFUSED, boost::system::system_category())));
  EXPECT_TRUE(is_os_error(boost::system::errc::make_error_code(boost::system::errc::broken_pipe)));
  EXPECT_TRUE(is_os_error(boost::system::error_code(boost::asio::error::connection_reset)));
  EXPECT_FALSE(is_os_error(boost::system::error_code(boost::asio::error::eof)));
  EXPECT_FALSE(is_os_error(boost::system::error_code(boost::beast::http::error::partial_message)));
}

}  // namespace
}  // namespace openrpc
