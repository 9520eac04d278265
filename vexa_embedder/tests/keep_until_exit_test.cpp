#include "../src/cli/commands/keep_until_exit.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(KeepUntilExit, TheValueLivesOn) {
  auto value = std::make_shared<std::string>(1 << 20, 'x');
  const std::weak_ptr<std::string> seen = value;
  vexa_cli::commands::keep_until_exit(std::move(value));
  vexa_cli::commands::keep_until_exit(std::string("another"));
  ASSERT_FALSE(seen.expired());
  EXPECT_EQ(seen.lock()->size(), 1u << 20);
}

}  // namespace
