/*
 * Checks the pure path functions, which take the values of the variables as arguments instead of
 * reading the environment. They differ in how they treat slashes and in where they fall back to,
 * and the tests pin those differences.
 */
#include <vexa_proc_sdk/paths/environment.hpp>
#include <vexa_proc_sdk/paths/socket_paths.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexa_proc_sdk {
namespace {

TEST(ServiceSocketDir, SocketDirElseHomeElseRoot) {
  struct Case {
    std::optional<std::string> socket_dir;
    std::optional<std::string> home;
    std::string dir;
  };
  // An empty directory is still a given value and wins over the home directory. The home
  // directory's trailing slash is kept, which doubles it, and without either value the base is
  // /root, not /tmp as for proc_socket_path.
  const Case cases[] = {
      {"/run/x", "/home/u", "/run/x"},
      {"", "/home/u", ""},
      {std::nullopt, "/home/u", "/home/u/vexa/var/sockets"},
      {std::nullopt, "/home/u/", "/home/u//vexa/var/sockets"},
      {std::nullopt, std::nullopt, "/root/vexa/var/sockets"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(service_socket_dir(c.socket_dir, c.home), c.dir) << c.dir;
  }
}

TEST(ServiceSocket, ConcatenatesWithoutCollapsingSlashes) {
  EXPECT_EQ(service_socket("/run/x", "svc", "rpc.sock"), "/run/x/svc/rpc.sock");
  EXPECT_EQ(service_socket("/s/", "svc", "rpc.sock"), "/s//svc/rpc.sock");
  // The separator is added even after an empty directory, which makes the path absolute; join_path
  // would leave it relative.
  EXPECT_EQ(service_socket("", "svc", "ui.sock"), "/svc/ui.sock");
}

TEST(JoinPath, InsertsOneSeparatorOnlyWhereNeeded) {
  EXPECT_EQ(join_path("/a", "b"), "/a/b");
  EXPECT_EQ(join_path("/a/", "b"), "/a/b");
  // One trailing slash is enough to add none, and existing doubles stay.
  EXPECT_EQ(join_path("/a//", "b"), "/a//b");
  EXPECT_EQ(join_path("", "b"), "b");
  EXPECT_EQ(join_path("/", "b"), "/b");
}

// The values as a reader of the documentation sees them: placeholders stand for the variables.
TEST(ProcSocketPath, FirstGivenValueDecides) {
  struct Case {
    std::optional<std::string> proc_socket;
    std::optional<std::string> socket_dir;
    std::optional<std::string> home;
    std::string path;
  };
  // Each row drops the value that decided the row before, down to the /tmp fallback.
  const Case cases[] = {
      {"$VEXA_PROC_SOCKET", "/run/s", "/home/u", "$VEXA_PROC_SOCKET"},
      {std::nullopt, "$VEXA_SOCKET_DIR", "/home/u", "$VEXA_SOCKET_DIR/vexa_proc/rpc.sock"},
      {std::nullopt, std::nullopt, "$HOME", "$HOME/vexa/var/sockets/vexa_proc/rpc.sock"},
      {std::nullopt, std::nullopt, std::nullopt, "/tmp/vexa/var/sockets/vexa_proc/rpc.sock"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(proc_socket_path(c.proc_socket, c.socket_dir, c.home), c.path);
  }
}

TEST(Utf8Value, NullAndInvalidBytesCountAsUnset) {
  // getenv returns null for an unset variable, so its result can be passed straight in.
  EXPECT_EQ(utf8_value(nullptr), std::nullopt);
  EXPECT_EQ(utf8_value("/bad\xff"), std::nullopt);
  // Empty stays a value, distinct from unset.
  EXPECT_EQ(utf8_value(""), std::optional<std::string>(""));
  EXPECT_EQ(utf8_value("/\xc3\xa9"), std::optional<std::string>("/\xc3\xa9"));
}

}  // namespace
}  // namespace vexa_proc_sdk
