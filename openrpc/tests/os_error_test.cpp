#include "util/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace openrpc {
namespace {

TEST(OsErrorText, DescriptionThenNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EBADF), "Bad file descriptor (os error 9)");
  EXPECT_EQ(os_error_text(EAGAIN), "Resource temporarily unavailable (os error 11)");
}

}  // namespace
}  // namespace openrpc
