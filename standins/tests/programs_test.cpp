// The stand-in programs as processes: sockets, probes, health endpoints and clean exits.

#include <openrpc/transport/http_post_unix.hpp>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

// How long a test waits for a program to do what it must (listen, answer, exit) before calling
// it a failure. Each wait ends as soon as the event itself is seen; the bound is only there to end
// a test that fails, and a loaded machine never comes near it.
constexpr std::chrono::milliseconds kPatience = 60s;

// A program started in the background with extra environment variables.
class Program {
 public:
  Program(const std::string& name, std::vector<std::string> args,
          const std::map<std::string, std::string>& env) {
    const std::string path = std::string(VEXA_BIN_DIR) + "/" + name;
    args.insert(args.begin(), path);
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const auto& [key, value] : env) ::setenv(key.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // Sends `sig` and returns the exit status, or -1 when the program is still running after a
  // long wait.
  int stop(int sig = SIGTERM) {
    ::kill(pid_, sig);
    return wait();
  }
  // The exit status, or -1 when the program is still running after `limit`.
  int wait(std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
};

// Waits until `done()` holds; false when it still does not after kPatience.
template <class Done>
bool wait_until(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The socket file appears when a program binds it, a moment before it listens: only a
// connection that is accepted shows that it listens.
bool wait_until_listening(const fs::path& socket) {
  return wait_until([&] {
    boost::asio::io_context io;
    boost::asio::local::stream_protocol::socket probe(io);
    boost::system::error_code ec;
    probe.connect(boost::asio::local::stream_protocol::endpoint(socket.string()), ec);
    return !ec;
  });
}

// Waits until no process `pid` is left, not even one that has exited and is not yet reaped.
bool wait_until_gone(pid_t pid) {
  return wait_until([&] { return ::kill(pid, 0) != 0; });
}

std::string post(const std::string& socket, const std::string& body) {
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(io, openrpc::http_post_unix(socket, "/rpc", body),
                                      boost::asio::use_future);
  io.run();
  return future.get();
}

boost::json::value result_of(const std::string& socket, const std::string& method,
                             const std::string& params) {
  const auto response =
      boost::json::parse(post(socket, R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" +
                                          params + R"(,"id":1})"));
  return response.at("result");
}

template <class Stream>
http::response<http::string_body> get(Stream& stream, const std::string& target) {
  http::request<http::string_body> request{http::verb::get, target, 11};
  request.set(http::field::host, "localhost");
  http::write(stream, request);
  boost::beast::flat_buffer buffer;
  http::response<http::string_body> response;
  http::read(stream, buffer, response);
  return response;
}

class ProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Short: a Unix socket path has room for about 100 bytes.
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("sti-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::map<std::string, std::string> env() const {
    return {{"VEXA_SOCKET_DIR", (dir_ / "sockets").string()}};
  }
  fs::path server_socket() const { return dir_ / "sockets/vexa_embedder/rpc.sock"; }

  fs::path dir_;
};

TEST_F(ProgramsTest, ServerAnswersAfterAProbeAndRemovesItsSocketOnSigterm) {
  Program server("vexa_embedder_server", {}, env());
  ASSERT_TRUE(wait_until_listening(server_socket()));
  {
    // The client's probe: connect and close without a request.
    boost::asio::io_context io;
    boost::asio::local::stream_protocol::socket probe(io);
    probe.connect(server_socket().string());
  }
  EXPECT_EQ(result_of(server_socket(), "health", "{}").at("status"), "ok");
  // Keep-alive: two requests on one connection.
  boost::asio::io_context io;
  boost::asio::local::stream_protocol::socket stream(io);
  stream.connect(server_socket().string());
  EXPECT_EQ(get(stream, "/rpc").result(), http::status::method_not_allowed);
  EXPECT_EQ(get(stream, "/other").result(), http::status::not_found);
  stream.close();

  EXPECT_EQ(server.stop(SIGTERM), 0);
  EXPECT_FALSE(fs::exists(server_socket()));
}

TEST_F(ProgramsTest, ServerReplacesAStaleSocketAndRefusesAForeignFile) {
  fs::create_directories(server_socket().parent_path());
  {
    // A socket file whose server is gone.
    boost::asio::io_context io;
    boost::asio::local::stream_protocol::acceptor dead(
        io, boost::asio::local::stream_protocol::endpoint(server_socket().string()));
  }
  ASSERT_TRUE(fs::is_socket(server_socket()));
  {
    Program server("vexa_embedder_server", {}, env());
    // Until the server replaced it, the stale socket refuses connections.
    ASSERT_TRUE(wait_until_listening(server_socket()));
    EXPECT_EQ(result_of(server_socket(), "health", "{}").at("status"), "ok");
    EXPECT_EQ(result_of(server_socket(), "index.count", "{}").at("count"), 0);
    EXPECT_EQ(server.stop(SIGINT), 0);
  }
  const fs::path file = dir_ / "plain-file";
  { std::ofstream(file) << "keep me"; }
  Program refused("vexa_embedder_server", {"--socket", file.string()}, env());
  EXPECT_EQ(refused.wait(), 1);
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(ProgramsTest, DaemonAnswersHealthOnItsPortAndUiServesAPage) {
  // A port that was free a moment ago.
  boost::asio::io_context io;
  std::uint16_t port = 0;
  {
    boost::asio::ip::tcp::acceptor probe(
        io, boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    port = probe.local_endpoint().port();
  }
  auto daemon_env = env();
  daemon_env["VEXA_EMBEDDERD_PORT"] = std::to_string(port);
  Program daemon("vexa_embedderd", {}, daemon_env);
  Program ui("vexa_embedder_ui", {}, env());

  boost::asio::ip::tcp::socket tcp(io);
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), port);
  ASSERT_TRUE(wait_until([&] {
    boost::system::error_code ec;
    tcp.connect(endpoint, ec);
    if (ec) tcp.close();
    return !ec;
  }));
  const auto health = get(tcp, "/health");
  EXPECT_EQ(health.result(), http::status::ok);
  EXPECT_EQ(boost::json::parse(health.body()).at("status"), "ok");

  const fs::path ui_socket = dir_ / "sockets/vexa_embedder/ui.sock";
  ASSERT_TRUE(wait_until_listening(ui_socket));
  boost::asio::local::stream_protocol::socket unix_stream(io);
  unix_stream.connect(ui_socket.string());
  const auto page = get(unix_stream, "/");
  EXPECT_EQ(page.result(), http::status::ok);
  EXPECT_NE(page.body().find("<html>"), std::string::npos);

  EXPECT_EQ(daemon.stop(), 0);
  EXPECT_EQ(ui.stop(), 0);
  EXPECT_FALSE(fs::exists(ui_socket));
}

TEST_F(ProgramsTest, ProcessManagerStopsItsChildrenWhenItIsStopped) {
  Program proc("vexa_proc", {}, env());
  const fs::path socket = dir_ / "sockets/vexa_proc/rpc.sock";
  ASSERT_TRUE(wait_until_listening(socket));
  EXPECT_EQ(result_of(socket, "action.set",
                      R"({"spec":{"interpreter":"sh","name":"sleeper","script":"exec sleep 30",
                          "stop_signal":"SIGTERM","stop_timeout_ms":2000}})")
                .at("ok"),
            true);
  EXPECT_EQ(
      result_of(
          socket, "service.set",
          R"({"config":{"context_name":"core","service":{"actions":["sleeper"],"name":"svc"}}})")
          .at("ok"),
      true);
  EXPECT_EQ(result_of(socket, "service.status", R"({"name":"svc"})").at("state"), "created");
  const auto restart = result_of(socket, "service.restart", R"({"name":"svc"})");
  EXPECT_TRUE(restart.at("job_id").is_int64());
  const auto status = result_of(socket, "service.status", R"({"name":"svc"})");
  ASSERT_EQ(status.at("state"), "running");
  const auto child = static_cast<pid_t>(status.at("pid").as_int64());
  EXPECT_EQ(::kill(child, 0), 0);
  const auto error = boost::json::parse(
      post(socket, R"({"jsonrpc":"2.0","method":"service.status","params":{"name":"x"},"id":2})"));
  EXPECT_EQ(error.at("error").at("code"), -32004);

  EXPECT_EQ(proc.stop(SIGTERM), 0);
  // The child is gone with the process manager; a child left behind would be killed and reaped
  // by init only a moment later, so its end is waited for rather than looked at once.
  EXPECT_TRUE(wait_until_gone(child));
  EXPECT_FALSE(fs::exists(socket));
  EXPECT_TRUE(fs::exists(dir_ / "sockets/vexa_proc/svc.sleeper.log"));
}

}  // namespace
