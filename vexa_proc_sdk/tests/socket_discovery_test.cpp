/*
 * Checks how the socket path is chosen from environment variables and how the factory builder
 * connects to it. A lookup function over a map stands in for the environment, so only the default
 * factory's test touches the real one. The table tests the choice alone; the later tests run it
 * through the builder, against a missing socket or a peer listening at the expected place.
 */
#include <test_support/run_coroutine.hpp>
#include <test_support/test_peer.hpp>
#include <vexa_proc_sdk/factory/error.hpp>
#include <vexa_proc_sdk/factory/factory_builder.hpp>
#include <vexa_proc_sdk/paths/socket_discovery.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace vexa_proc_sdk {
namespace {

using Env = std::map<std::string, std::string>;

// The returned function owns its map. An absent variable gives nullopt and one set to "" gives an
// empty string, a difference the path cases depend on.
EnvLookup lookup(Env env) {
  return [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// The byte 0xff occurs nowhere in valid UTF-8.
const std::string kBadUtf8 = "/bad\xff";

TEST(SocketDiscovery, FirstSetVariableDecides) {
  struct Case {
    Env env;
    std::string path;
  };
  // VEXA_PROC_SOCKET is the whole path and is used as it stands, double slashes included. Next
  // come VEXA_SOCKET_DIR, then HOME, then /tmp, each with a fixed tail appended and no second
  // slash after a trailing one. Set but empty still counts as set: an empty VEXA_SOCKET_DIR beats
  // HOME and gives the relative path vexa_proc/rpc.sock.
  const Case cases[] = {
      {{}, "/tmp/vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"HOME", "/home/ann"}}, "/home/ann/vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"HOME", "/home/ann/"}}, "/home/ann/vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"HOME", ""}}, "vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"HOME", "/"}}, "/vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"VEXA_SOCKET_DIR", "/run/s"}, {"HOME", "/home/ann"}}, "/run/s/vexa_proc/rpc.sock"},
      {{{"VEXA_SOCKET_DIR", "/x/"}}, "/x/vexa_proc/rpc.sock"},
      {{{"VEXA_SOCKET_DIR", ""}, {"HOME", "/home/ann"}}, "vexa_proc/rpc.sock"},
      {{{"VEXA_PROC_SOCKET", "/p.sock"}, {"VEXA_SOCKET_DIR", "/run/s"}}, "/p.sock"},
      {{{"VEXA_PROC_SOCKET", "rel//p.sock/"}}, "rel//p.sock/"},
      {{{"VEXA_PROC_SOCKET", ""}, {"VEXA_SOCKET_DIR", "/run/s"}}, ""},
      // Values that are not UTF-8 count as unset.
      {{{"VEXA_PROC_SOCKET", kBadUtf8}, {"VEXA_SOCKET_DIR", "/run/s"}},
       "/run/s/vexa_proc/rpc.sock"},
      {{{"VEXA_SOCKET_DIR", kBadUtf8}, {"HOME", "/home/ann"}},
       "/home/ann/vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"HOME", kBadUtf8}}, "/tmp/vexa/var/sockets/vexa_proc/rpc.sock"},
      {{{"VEXA_PROC_SOCKET", "/\xc3\xa9.sock"}}, "/\xc3\xa9.sock"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Lists the variables in the failure trace, since the expected path alone does not tell which
    // case failed.
    for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(discover_socket_path(lookup(c.env)), c.path);
  }
}

std::string connect_error(Env env) {
  try {
    // Only the factory's Error is caught; any other exception fails the calling test.
    test_support::run(VexaProcFactoryBuilder().environment(lookup(std::move(env))).connect());
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::Connect);
    return e.what();
  }
  ADD_FAILURE() << "connected";
  return {};
}

TEST(FactoryBuilder, UnreachableSocketNamesTheDiscoveredPath) {
  // The path appears twice because the factory's error names the socket and then quotes the
  // client's error, which names it too.
  EXPECT_EQ(connect_error({{"HOME", "/nonexistent-home"}}),
            "failed to connect to default socket "
            "/nonexistent-home/vexa/var/sockets/vexa_proc/rpc.sock: Connection error: Failed to "
            "connect to /nonexistent-home/vexa/var/sockets/vexa_proc/rpc.sock: No such file or "
            "directory (os error 2)");
  // An empty path is tried as given, with no fallback to HOME or /tmp. Only the prefix is
  // compared, which leaves the system's reason open.
  const std::string empty = connect_error({{"VEXA_PROC_SOCKET", ""}});
  EXPECT_EQ(empty.rfind("failed to connect to default socket : Connection error: Failed to "
                        "connect to : ",
                        0),
            0u)
      << empty;
}

TEST(FactoryBuilder, ConnectsToTheSocketFoundThroughTheSocketDirectory) {
  std::string dir = "/tmp/vexa_discovery_XXXXXX";
  // mkdtemp writes the unique name over the X's, so it needs the string's own writable buffer.
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  // Binding a socket does not create directories, so the parent has to exist before the peer
  // starts.
  ASSERT_EQ(::mkdir((dir + "/vexa_proc").c_str(), 0700), 0);
  // Declared before the peer and so destroyed after it: the directory goes only once the peer is
  // gone, also when an assertion returns early.
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{dir};
  test_support::TestPeer peer(dir + "/vexa_proc/rpc.sock");
  peer.on_method("service.status", {test_support::Reply::result(R"({"state":"running"})")});

  // The trailing slash must not show up doubled in the path checked below.
  VexaProcFactory factory = test_support::run(
      VexaProcFactoryBuilder().environment(lookup({{"VEXA_SOCKET_DIR", dir + "/"}})).connect());
  EXPECT_EQ(factory.client().socket_path(), dir + "/vexa_proc/rpc.sock");
  EXPECT_EQ(test_support::run(factory.client().service_status({"svc", std::nullopt})).state,
            "running");
  EXPECT_EQ(peer.methods(), std::vector<std::string>{"service.status"});
}

TEST(FactoryBuilder, AnEmptySocketDirectoryMeansAPathInTheCurrentDirectory) {
  std::string dir = "/tmp/vexa_discovery_XXXXXX";
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  ASSERT_EQ(::mkdir((dir + "/vexa_proc").c_str(), 0700), 0);
  const std::filesystem::path before = std::filesystem::current_path();
  struct Cleanup {
    std::string dir;
    std::filesystem::path cwd;
    ~Cleanup() {
      // The working directory belongs to the whole process, so it is put back for later tests, and
      // before the directory it points to is removed.
      std::filesystem::current_path(cwd);
      std::filesystem::remove_all(dir);
    }
  } cleanup{dir, before};
  test_support::TestPeer peer(dir + "/vexa_proc/rpc.sock");
  peer.on_method("service.status", {test_support::Reply::result(R"({"state":"halted"})")});
  // The peer is bound by absolute path first; the client's relative path then resolves against
  // this directory.
  std::filesystem::current_path(dir);

  VexaProcFactory factory = test_support::run(
      VexaProcFactoryBuilder().environment(lookup({{"VEXA_SOCKET_DIR", ""}})).connect());
  EXPECT_EQ(factory.client().socket_path(), "vexa_proc/rpc.sock");
  EXPECT_EQ(test_support::run(factory.client().service_status({"svc", std::nullopt})).state,
            "halted");
  EXPECT_EQ(peer.methods(), std::vector<std::string>{"service.status"});
}

TEST(FactoryBuilder, DefaultFactoryReadsTheProcessEnvironment) {
  test_support::TestPeer peer;
  ::setenv("VEXA_PROC_SOCKET", peer.socket_path().c_str(), 1);
  // The environment is read during this call, so the variable can be removed right after it and
  // does not leak into later tests.
  VexaProcFactory factory = test_support::run(vexa_proc_factory());
  ::unsetenv("VEXA_PROC_SOCKET");
  EXPECT_EQ(factory.client().socket_path(), peer.socket_path());
  // Connecting alone sends no RPC request.
  EXPECT_TRUE(peer.requests().empty());
}

// A connection check cut short by the time limit reads like every other failed connection.
TEST(FactoryBuilder, ATimedOutConnectionNamesTheSocket) {
  // The error is built directly, so the test does not have to sit through a real time limit.
  const Error error = Error::connect_default_socket(
      "/run/p.sock", openrpc::OpenRpcError::timeout("no answer from /run/p.sock within 2s"));
  EXPECT_EQ(error.kind(), Error::Kind::Connect);
  EXPECT_STREQ(error.what(),
               "failed to connect to default socket /run/p.sock: Timeout: no answer from "
               "/run/p.sock within 2s");
}

}  // namespace
}  // namespace vexa_proc_sdk
