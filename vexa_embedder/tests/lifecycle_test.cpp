#include "../src/main/lifecycle/lifecycle.hpp"
#include <openrpc/json/record.hpp>
#include <test_support/run_coroutine.hpp>
#include <test_support/run_program.hpp>
#include <test_support/test_peer.hpp>
#include <vexa_embedder/main/lifecycle/embedder_sockets.hpp>
#include <vexa_proc_sdk/builders/service_build_result.hpp>
#include <vexa_proc_sdk/factory/error.hpp>
#include <vexa_proc_sdk/factory/factory.hpp>
#include <vexa_proc_sdk/openrpc_client/records.hpp>
#include "../src/main/lifecycle/embedder_service.hpp"
#include "../src/main/lifecycle/embedderd_port.hpp"
#include "../src/main/lifecycle/executable_directory.hpp"
#include "program_path.hpp"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa_cli {
namespace {

using test_support::Reply;
using testing::vexa_embedder_path;
using vexa_proc_sdk::ActionSetInput;
using vexa_proc_sdk::ServiceSetInput;
using Env = std::map<std::string, std::string>;
using Methods = std::vector<std::string>;

// Lets a test pose an environment without touching the real one. The map is moved into the
// closure, so the lookup stays usable after the caller's Env is gone. A missing name gives
// nullopt, which differs from a variable set to an empty string.
vexa_proc_sdk::EnvLookup lookup(Env env) {
  return [env = std::move(env)](const std::string& name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  };
}

// The text searched for must not be empty: find would then match at every position and the loop
// would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    // Steps over the inserted text, so a replacement that itself contains the placeholder is not
    // expanded again.
    at += to.size();
  }
}

// The "action.set" params of the three actions and the "service.set" params, with @DIR@ for
// the program directory, @PORT@ for the daemon's port and @SOCKETS@ for the socket directory.
const char* const kDaemonParams =
    R"({"spec":{"env":{"VEXA_EMBEDDERD_PORT":"@PORT@"},"health_checks":[{"action":"vexa_embedderd",)"
    R"("health_check_policy":{"interval_ms":5000,"retries":10,"start_period_ms":10000,)"
    R"("timeout_ms":5000},"http_url":"http://127.0.0.1:@PORT@/health","tcp_port":@PORT@}],)"
    R"("interpreter":"exec","is_process":true,"kill_other":{"port":[@PORT@]},)"
    R"("name":"vexa_embedderd","retry_policy":{"backoff":true,"delay_ms":2000,)"
    R"("max_attempts":5,"max_delay_ms":60000,"start_timeout_ms":180000},)"
    R"("script":"@DIR@/vexa_embedderd","stop_signal":"SIGTERM","stop_timeout_ms":15000}})";
// The server reaches the daemon by URL, so the daemon's port has to appear here too. The server's
// own socket serves both as its health check and as the thing whose holder is removed before a
// start, so the two entries must name the same path.
const char* const kServerParams =
    R"({"spec":{"env":{"VEXA_EMBEDDERD_URL":"http://127.0.0.1:@PORT@"},"health_checks":)"
    R"([{"action":"vexa_embedder_server","health_check_policy":{"interval_ms":2000,)"
    R"("retries":3,"start_period_ms":5000,"timeout_ms":5000},)"
    R"("openrpc_socket":"@SOCKETS@/vexa_embedder/rpc.sock"}],"interpreter":"exec",)"
    R"("is_process":true,"kill_other":{"socket":["@SOCKETS@/vexa_embedder/rpc.sock"]},)"
    R"("name":"vexa_embedder_server","retry_policy":{"backoff":true,"delay_ms":2000,)"
    R"("max_attempts":5,"max_delay_ms":60000,"start_timeout_ms":120000},)"
    R"("script":"@DIR@/vexa_embedder_server","stop_signal":"SIGTERM","stop_timeout_ms":10000}})";
// Built like the server's spec but without an env entry, and with three attempts and 30 seconds to
// start. The templates are compared as text, so the sorted order of the keys and the absence of
// spaces matter.
const char* const kUiParams =
    R"({"spec":{"health_checks":[{"action":"vexa_embedder_ui","health_check_policy":)"
    R"({"interval_ms":3000,"retries":3,"start_period_ms":5000,"timeout_ms":5000},)"
    R"("openrpc_socket":"@SOCKETS@/vexa_embedder/ui.sock"}],"interpreter":"exec",)"
    R"("is_process":true,"kill_other":{"socket":["@SOCKETS@/vexa_embedder/ui.sock"]},)"
    R"("name":"vexa_embedder_ui","retry_policy":{"backoff":true,"delay_ms":2000,)"
    R"("max_attempts":3,"max_delay_ms":60000,"start_timeout_ms":30000},)"
    R"("script":"@DIR@/vexa_embedder_ui","stop_signal":"SIGTERM","stop_timeout_ms":5000}})";
const char* const kServiceParams =
    "{\"config\":{\"context_name\":\"core\",\"service\":{\"actions\":[\"vexa_embedderd\","
    "\"vexa_embedder_server\",\"vexa_embedder_ui\"],\"class\":\"user\",\"description\":"
    "\"Vexa Embedder \xE2\x80\x94 vector embedding service (embedderd + server + ui)\","
    "\"name\":\"vexa_embedder\",\"status\":\"start\"}}}";

// The values that vary between environments. The defaults are those that apply when neither the
// variables nor HOME are set. The port is kept as text because it is only ever pasted into the
// templates.
struct Expected {
  std::string dir;
  std::string port = "8092";
  std::string sockets = "/root/vexa/var/sockets";

  // An empty value is allowed: with dir empty, "@DIR@/vexa_embedderd" becomes "/vexa_embedderd",
  // which is the right path for programs in the root directory.
  std::string fill(const char* text) const {
    std::string out = text;
    replace_all(out, "@DIR@", dir);
    replace_all(out, "@PORT@", port);
    replace_all(out, "@SOCKETS@", sockets);
    return out;
  }
  // The order is that of the requests: daemon, server, UI, then the service. start_bodies pairs
  // these entries with method names by index.
  std::vector<std::string> params() const {
    return {fill(kDaemonParams), fill(kServerParams), fill(kUiParams), kServiceParams};
  }
};

// Turns a real definition into the same list that Expected::params() gives, so the two can be
// compared whole. The second member of ActionSetInput is left empty and leaves no key in the JSON.
std::vector<std::string> definition_params(std::string_view dir, const EmbedderSettings& s) {
  vexa_proc_sdk::ServiceBuildResult def = embedder_service_definition(dir, s);
  std::vector<std::string> out;
  for (const auto& action : def.actions) {
    out.push_back(openrpc::json::to_json(ActionSetInput{action, {}}));
  }
  out.push_back(openrpc::json::to_json(ServiceSetInput{def.config}));
  return out;
}

// The directory of the running executable, which is where the service's programs are looked
// for: the test binary here, the vexa_embedder binary in the end-to-end tests (both in bin/).
std::string bin_dir() {
  // Symbolic links are resolved because the program reports its own location in resolved form.
  // canonical throws if the directory does not exist.
  return std::filesystem::canonical(VEXA_BIN_DIR).string();
}

// One leading plus sign and leading zeros are accepted, and 0 is a valid value of its own. Signs
// such as "-0", spaces, exponents and trailing letters lead to the default. So do numbers that are
// too large: 70000 gives 8092, not the 4464 that cutting it to 16 bits would leave.
TEST(EmbedderService, PortIsADecimalUnsigned16BitNumberElse8092) {
  const std::pair<std::optional<std::string>, std::uint16_t> cases[] = {
      {std::nullopt, 8092}, {"9000", 9000}, {"+9000", 9000}, {"0009000", 9000},
      {"65535", 65535},     {"0", 0},       {"65536", 8092}, {"70000", 8092},
      {"-1", 8092},         {"abc", 8092},  {"", 8092},      {"+", 8092},
      {"++1", 8092},        {"-0", 8092},   {" 9000", 8092}, {"9000 ", 8092},
      {"90a", 8092},        {"1e3", 8092},  {"\xff", 8092},  {"99999999999999999999", 8092},
  };
  for (const auto& [value, port] : cases) {
    SCOPED_TRACE(value.value_or("(unset)"));
    Env env;
    // The variable is left out of the map when the row has no value, so that unset and empty are
    // tested as separate cases.
    if (value) env["VEXA_EMBEDDERD_PORT"] = *value;
    EXPECT_EQ(embedderd_port(lookup(env)), port);
  }
}

// VEXA_SOCKET_DIR is taken as it stands, even when empty, and HOME gets a fixed suffix. A value
// that is not UTF-8 counts as unset, so the search moves on to the next source. Slashes are not
// tidied: "/home/ann/" gives a double slash.
TEST(EmbedderService, SocketDirectoryFallsBackToHomeThenRoot) {
  const std::pair<Env, std::string> cases[] = {
      {{}, "/root/vexa/var/sockets"},
      {{{"HOME", "/home/ann"}}, "/home/ann/vexa/var/sockets"},
      {{{"HOME", "/home/ann/"}}, "/home/ann//vexa/var/sockets"},
      {{{"HOME", "\xff"}}, "/root/vexa/var/sockets"},
      {{{"VEXA_SOCKET_DIR", "/s/"}, {"HOME", "/home/ann"}}, "/s/"},
      {{{"VEXA_SOCKET_DIR", ""}, {"HOME", "/home/ann"}}, ""},
      {{{"VEXA_SOCKET_DIR", "/bad\xff"}, {"HOME", "/home/ann"}}, "/home/ann/vexa/var/sockets"},
  };
  for (const auto& [env, dir] : cases) {
    EXPECT_EQ(service_socket_dir(lookup(env)), dir);
  }
}

// An empty string and nullopt mean different things: a bare name has an empty parent, while the
// root and the empty path have none. Repeated and trailing slashes are skipped, so "/a/b/" gives
// "/a" just as "/a//b" does.
TEST(EmbedderService, ParentDirectory) {
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"/usr/local/bin/vexa_embedder", "/usr/local/bin"},
      {"/vexa_embedder", "/"},
      {"/a//b", "/a"},
      {"/a/b/", "/a"},
      {"vexa_embedder", ""},
      {"/", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [path, parent] : cases) {
    EXPECT_EQ(parent_directory(path), parent) << path;
  }
}

TEST(EmbedderService, DefinitionForTheDefaultEnvironment) {
  EXPECT_EQ(definition_params("/opt/vexa/bin", {"/root/vexa/var/sockets", 8092}),
            Expected{"/opt/vexa/bin"}.params());
}

// The port occurs in the daemon's variable, health URL, TCP check and kill list, and in the
// server's URL. If one place kept the default, the comparison would fail. With "/s/" the server's
// socket becomes "/s//vexa_embedder/rpc.sock".
TEST(EmbedderService, DefinitionCarriesThePortAndSocketDirectoryEverywhere) {
  EXPECT_EQ(definition_params("/opt/vexa/bin", {"/root/vexa/var/sockets", 9000}),
            (Expected{"/opt/vexa/bin", "9000"}.params()));
  // The socket directory is prefixed as it is: a trailing slash is not collapsed, and an
  // empty directory leaves absolute paths under /vexa_embedder.
  EXPECT_EQ(definition_params("/opt/vexa/bin", {"/s/", 8092}),
            (Expected{"/opt/vexa/bin", "8092", "/s/"}.params()));
  EXPECT_EQ(definition_params("/opt/vexa/bin", {"", 8092}),
            (Expected{"/opt/vexa/bin", "8092", ""}.params()));
}

TEST(EmbedderService, ProgramPathsAreJoinedAndMadeValidUtf8) {
  // Joining to the root directory must give one slash, "/vexa_embedderd". The template already
  // supplies that slash, so the expected directory is empty.
  EXPECT_EQ(definition_params("/", {"/x", 1}), (Expected{"", "1", "/x"}.params()));
  // Neither byte can occur in UTF-8, and each is replaced by a U+FFFD of its own, the three bytes
  // EF BF BD. JSON text has to be valid Unicode, so the path could not be sent unchanged.
  std::vector<std::string> params = definition_params("/opt/\xff\xfe", {"/x", 1});
  EXPECT_NE(params[0].find("\"script\":\"/opt/\xEF\xBF\xBD\xEF\xBF\xBD/vexa_embedderd\""),
            std::string::npos)
      << params[0];
}

// ---- the operations against a fake process manager -----------------------------------------

// Captures what an Output writes, through a pipe.
class Captured {
 public:
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed pipe
  // ends the test program. O_NONBLOCK is needed by text(), which reads until nothing is left while
  // the write end is still open.
  Captured() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK) != 0) std::abort();
    read_ = fds[0];
    write_ = fds[1];
    out.emplace(write_);
  }
  ~Captured() {
    // The Output goes first, so that its descriptor is still open, and still its own, while it is
    // being destroyed.
    out.reset();
    ::close(read_);
    ::close(write_);
  }
  // Reading takes the text out of the pipe, so a second call returns just what was written since
  // the first. The flush brings along whatever the Output still holds back.
  std::string text() {
    out->flush();
    std::string all;
    char chunk[4096];
    for (ssize_t n; (n = ::read(read_, chunk, sizeof chunk)) > 0;) {
      all.append(chunk, static_cast<std::size_t>(n));
    }
    return all;
  }
  // Optional so that the destructor can end it before the descriptors are closed.
  std::optional<Output> out;

 private:
  int read_ = -1;
  int write_ = -1;
};

using test_support::run;

// Runs an operation that is meant to throw and returns the message. If it succeeds, the test is
// marked as failed but goes on, and the empty string then fails the caller's comparison as well.
std::string failure(boost::asio::awaitable<void> operation) {
  try {
    run(std::move(operation));
  } catch (const std::exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "the operation succeeded";
  return {};
}

// The word is pasted into the JSON without escaping, so it has to be plain text without quotes or
// backslashes.
Reply state(const std::string& word) {
  return Reply::result(R"({"state":")" + word + R"("})");
}

// Sets (or, with nullopt, removes) a variable of this process and restores it at the end of
// the scope. Only while no other thread runs: the environment is not safe to change then.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    // The old value is copied into a string, because the pointer from getenv may become invalid
    // once the variable is changed. A variable that was not set leaves old_ empty, and the
    // destructor then removes it again.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  // A copy would restore the variable a second time, possibly after another scope had changed it.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

// Runs the operations in this process, which therefore read this process's own environment. The
// two ScopedEnv members fix the socket directory and remove the port, so the results do not depend
// on the shell that runs the tests.
class LifecycleTest : public ::testing::Test {
 protected:
  // The peer's thread starts after the environment is set and ends before it is restored.
  void SetUp() override { peer.emplace(); }
  void TearDown() override { peer.reset(); }
  ScopedEnv socket_dir{"VEXA_SOCKET_DIR", "/run/vexa"};
  ScopedEnv port{"VEXA_EMBEDDERD_PORT", std::nullopt};

  // Connects to the peer and completes the connection before the factory is built, so it may be
  // called only after SetUp. Tests of time limits pass their own clock; the others use the real
  // one.
  vexa_proc_sdk::VexaProcFactory factory(vexa_proc_sdk::VexaProcFactory::Clock clock = [] {
    return std::chrono::steady_clock::now();
  }) {
    return vexa_proc_sdk::VexaProcFactory(
        run(vexa_proc_sdk::VexaProcRPCAPIClient::connect_socket(peer->socket_path())),
        std::move(clock));
  }

  // Scripts the manager's answers to everything a start sends before it polls. The one reply
  // listed for action.set serves all three calls. service.status is left to each test, since that
  // is where their outcomes differ.
  void accept_definition() {
    peer->on_method("action.set", {Reply::result(R"({"ok":true})")});
    peer->on_method("service.set", {Reply::result(R"({"ok":true})")});
    peer->on_method("service.restart", {Reply::result(R"({"job_id":3,"ok":true})")});
  }

  // Returns the raw text of the requests, so that comparisons also cover the ids and the order of
  // keys.
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const auto& r : peer->requests()) out.push_back(r.body);
    return out;
  }

  std::optional<test_support::TestPeer> peer;
  Captured captured;
};

// The request bodies of a start: the definition with ids 1 to 4, the restart, then `polls`
// status requests.
std::vector<std::string> start_bodies(const Expected& expected, int polls) {
  std::vector<std::string> params = expected.params();
  const char* methods[] = {"action.set", "action.set", "action.set", "service.set"};
  std::vector<std::string> out;
  int id = 1;
  auto add = [&](const std::string& method, const std::string& p) {
    out.push_back(R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + p + R"(,"id":)" +
                  std::to_string(id++) + "}");
  };
  for (std::size_t i = 0; i < 4; ++i) add(methods[i], params[i]);
  add("service.restart", R"({"name":"vexa_embedder"})");
  for (int i = 0; i < polls; ++i) add("service.status", R"({"name":"vexa_embedder"})");
  return out;
}

// A clock that moves 20 s per reading, so that a wait reaches a limit of a minute at once.
vexa_proc_sdk::VexaProcFactory::Clock fast_clock() {
  // The count is shared through a pointer, so copies of the clock continue one sequence instead of
  // each starting again from zero. The first reading is the base itself, the third is 40 s later,
  // past a 30 s limit, and the fourth reaches 60 s.
  auto readings = std::make_shared<int>(0);
  auto base = std::chrono::steady_clock::now();
  return [readings, base] { return base + std::chrono::seconds(20) * (*readings)++; };
}

TEST_F(LifecycleTest, StartRegistersRestartsAndWaitsUntilRunning) {
  accept_definition();
  // "starting" keeps the wait going and "running" ends it, which makes the two polls expected
  // below. The pid in the message comes from the last answer.
  peer->on_method("service.status",
                  {state("starting"), Reply::result(R"({"state":"running","pid":4242})")});
  vexa_proc_sdk::VexaProcFactory f = factory();
  run(start_embedder_service(f, *captured.out));
  EXPECT_EQ(bodies(), start_bodies(Expected{bin_dir(), "8092", "/run/vexa"}, 2));
  EXPECT_EQ(captured.text(),
            "vexa_embedder started (pid: Some(4242))\nvexa_embedder started successfully\n");
}

// A service that has "exited" is not given up on during a start; the wait goes on until the limit.
// Nothing is printed, since the message about the start is written on success only.
TEST_F(LifecycleTest, StartWaitsSixtySeconds) {
  accept_definition();
  peer->on_method("service.status", {state("exited")});
  vexa_proc_sdk::VexaProcFactory f = factory(fast_clock());
  EXPECT_EQ(failure(start_embedder_service(f, *captured.out)),
            "vexa_embedder: startup timeout (60s)");
  EXPECT_EQ(captured.text(), "");
}

// In contrast to "exited", the state "failed" ends the wait at once. The real clock is used, so
// waiting for the limit instead would take a minute and give a different message.
TEST_F(LifecycleTest, StartEndsOnAFailedService) {
  accept_definition();
  peer->on_method("service.status", {state("failed")});
  vexa_proc_sdk::VexaProcFactory f = factory();
  EXPECT_EQ(failure(start_embedder_service(f, *captured.out)),
            "vexa_embedder: startup failed \u2014 state 'failed'");
  EXPECT_EQ(captured.text(), "");
}

TEST_F(LifecycleTest, StopStopsTheServiceAndWaitsUntilItHasExited) {
  // The first answer belongs to the check made before the stop request, the other two to the polls
  // after it. "stopping" keeps the wait going and "exited" ends it.
  peer->on_method("service.status", {state("running"), state("stopping"), state("exited")});
  peer->on_method("service.stop", {Reply::result(R"({"cancelled":1,"ok":true})")});
  vexa_proc_sdk::VexaProcFactory f = factory();
  run(stop_embedder_service(f, *captured.out));
  EXPECT_EQ(peer->methods(),
            (Methods{"service.status", "service.stop", "service.status", "service.status"}));
  EXPECT_EQ(
      bodies().at(1),
      R"({"jsonrpc":"2.0","method":"service.stop","params":{"name":"vexa_embedder"},"id":2})");
  EXPECT_EQ(captured.text(), "vexa_embedder stopped\nvexa_embedder stopped successfully\n");
}

// Both "created", a service that has not run yet, and "exited" count as stopped. The operation
// then succeeds after one status request, and it can be repeated on the same factory with the same
// result.
TEST_F(LifecycleTest, StoppingAStoppedServiceSendsNoStopRequest) {
  peer->on_method("service.status", {state("created"), state("exited")});
  vexa_proc_sdk::VexaProcFactory f = factory();
  run(stop_embedder_service(f, *captured.out));
  run(stop_embedder_service(f, *captured.out));
  EXPECT_EQ(peer->methods(), (Methods{"service.status", "service.status"}));
  EXPECT_EQ(captured.text(),
            "vexa_embedder is already stopped\nvexa_embedder stopped successfully\n"
            "vexa_embedder is already stopped\nvexa_embedder stopped successfully\n");
}

// VEXA_OUTPUT=json: one object each on standard output; the progress lines of the text, all
// but its last line, on standard error.
TEST_F(LifecycleTest, JsonTellsTheOutcomeInOneObject) {
  struct Case {
    std::string name;
    bool start;
    std::vector<Reply> states;
    std::string json;
  };
  const std::vector<Case> cases{
      {"started, with the pid",
       true,
       {state("starting"), Reply::result(R"({"state":"ok","pid":4242})")},
       R"({"service":"vexa_embedder","started":true,"pid":4242})"},
      {"started, the pid unknown",
       true,
       {state("running")},
       R"({"service":"vexa_embedder","started":true})"},
      {"stopped",
       false,
       {state("running"), state("exited")},
       R"({"service":"vexa_embedder","stopped":true,"already_stopped":false})"},
      {"already stopped",
       false,
       {state("created")},
       R"({"service":"vexa_embedder","stopped":true,"already_stopped":true})"},
  };
  const auto outputs = [&](const Case& c, OutputFormat format) {
    peer.emplace();
    Captured out;
    Captured err;
    accept_definition();
    peer->on_method("service.status", c.states);
    peer->on_method("service.stop", {Reply::result(R"({"cancelled":1,"ok":true})")});
    vexa_proc_sdk::VexaProcFactory f = factory();
    const Printer printer(*out.out, *err.out, format);
    run(c.start ? start_embedder_service(f, printer) : stop_embedder_service(f, printer));
    return std::pair{out.text(), err.text()};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [text, text_err] = outputs(c, OutputFormat::Text);
    EXPECT_EQ(text_err, "");
    const std::string progress = text.substr(0, text.rfind('\n', text.size() - 2) + 1);
    const auto [json, json_err] = outputs(c, OutputFormat::Json);
    EXPECT_EQ(json, c.json + "\n");
    EXPECT_EQ(json_err, progress);
  }
}

// The manager accepts the stop but goes on reporting "running". Accepting the request is therefore
// not enough for success, and no message about stopping may be printed.
TEST_F(LifecycleTest, StopWaitsThirtySeconds) {
  peer->on_method("service.status", {state("running")});
  peer->on_method("service.stop", {Reply::result(R"({"cancelled":0,"ok":true})")});
  vexa_proc_sdk::VexaProcFactory f = factory(fast_clock());
  EXPECT_EQ(failure(stop_embedder_service(f, *captured.out)), "vexa_embedder: stop timeout (30s)");
  EXPECT_EQ(captured.text(), "");
}

// self_start and self_stop make their own connection from VEXA_PROC_SOCKET, unlike the operations
// above, which are handed a factory. No peer is created here, so no other thread is running while
// the variable changes.
TEST(Lifecycle, WithoutAProcessManagerBothOperationsFailToConnect) {
  const std::string path = "/nonexistent-dir/vexa_proc.sock";
  ScopedEnv socket("VEXA_PROC_SOCKET", path);
  Captured captured;
  const std::string expected = "failed to connect to default socket " + path +
                               ": Connection error: Failed to connect to " + path +
                               ": No such file or directory (os error 2)";
  EXPECT_EQ(failure(self_start(*captured.out)), expected);
  EXPECT_EQ(failure(self_stop(*captured.out)), expected);
  EXPECT_EQ(captured.text(), "");
}

// ---- end to end, through the program -------------------------------------------------------

class LifecycleProgramTest : public ::testing::Test {
 protected:
  test_support::RunResult vexa(const std::vector<std::string>& args, Env env = {}) {
    test_support::RunOptions options;
    options.env["VEXA_PROC_SOCKET"] = peer.socket_path();
    options.env["VEXA_SOCKET_DIR"] = std::nullopt;
    options.env["VEXA_EMBEDDERD_PORT"] = std::nullopt;
    options.env["HOME"] = std::nullopt;
    for (auto& [k, v] : env) options.env[k] = v;
    return test_support::run_program(vexa_embedder_path(), args, options);
  }
  // Its directory holds no process-manager socket.
  test_support::TestPeer peer;
};

TEST_F(LifecycleProgramTest, StartSendsTheDefinitionForTheEnvironment) {
  struct Case {
    Env env;
    Expected expected;
  };
  // The rows repeat, through the whole program, the rules tested on the single functions: a plus
  // sign is accepted, 70000 falls back to 8092, and an empty socket directory wins over HOME.
  const Case cases[] = {
      {{}, {bin_dir(), "8092", "/root/vexa/var/sockets"}},
      {{{"VEXA_EMBEDDERD_PORT", "+9000"}, {"HOME", "/home/ann"}},
       {bin_dir(), "9000", "/home/ann/vexa/var/sockets"}},
      {{{"VEXA_EMBEDDERD_PORT", "70000"}, {"VEXA_SOCKET_DIR", "/s/"}}, {bin_dir(), "8092", "/s/"}},
      {{{"VEXA_SOCKET_DIR", ""}, {"HOME", "/home/ann"}}, {bin_dir(), "8092", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.port + " " + c.expected.sockets);
    // Each row gets a peer of its own, so that the ids start again at 1 and requests from an
    // earlier row do not mix in.
    test_support::TestPeer one;
    one.on_method("action.set", {Reply::result(R"({"ok":true})")});
    one.on_method("service.set", {Reply::result(R"({"ok":true})")});
    one.on_method("service.restart", {Reply::result(R"({"job_id":3,"ok":true})")});
    // The state "ok" counts as running just as "running" does, so a single poll is expected.
    one.on_method("service.status", {Reply::result(R"({"state":"ok","pid":77})")});
    Env env = c.env;
    env["VEXA_PROC_SOCKET"] = one.socket_path();
    test_support::RunResult r = vexa({"--start"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "vexa_embedder started (pid: Some(77))\nvexa_embedder started successfully\n");
    std::vector<std::string> got;
    for (const auto& request : one.requests()) got.push_back(request.body);
    EXPECT_EQ(got, start_bodies(c.expected, 1));
  }
}

// The programs are looked for beside the executable that runs, as the system reports it: a
// symbolic link is followed to its target, and a directory name that is not UTF-8 reaches the
// manager with U+FFFD in place of each invalid sequence.
TEST_F(LifecycleProgramTest, ProgramPathsFollowTheRunningExecutable) {
  namespace fs = std::filesystem;
  std::string scratch = "/tmp/vexa_exe_XXXXXX";
  ASSERT_NE(::mkdtemp(scratch.data()), nullptr);
  struct Cleanup {
    std::string dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{scratch};
  fs::create_symlink(vexa_embedder_path(), scratch + "/vexa_embedder");
  const std::string odd_dir = scratch +
                              "/b\xff\xc3"
                              "d";
  fs::create_directory(odd_dir);
  fs::copy_file(vexa_embedder_path(), odd_dir + "/vexa_embedder");

  const std::pair<std::string, std::string> cases[] = {
      {scratch + "/vexa_embedder", bin_dir()},
      {odd_dir + "/vexa_embedder", scratch + "/b\xEF\xBF\xBD\xEF\xBF\xBD"
                                             "d"},
  };
  for (const auto& [program, dir] : cases) {
    SCOPED_TRACE(program);
    test_support::TestPeer one;
    one.on_method("action.set", {Reply::result(R"({"ok":true})")});
    one.on_method("service.set", {Reply::result(R"({"ok":true})")});
    one.on_method("service.restart", {Reply::result(R"({"job_id":3,"ok":true})")});
    one.on_method("service.status", {Reply::result(R"({"state":"running","pid":1})")});
    test_support::RunOptions options;
    options.env["VEXA_PROC_SOCKET"] = one.socket_path();
    options.env["VEXA_SOCKET_DIR"] = std::nullopt;
    options.env["VEXA_EMBEDDERD_PORT"] = std::nullopt;
    options.env["HOME"] = std::nullopt;
    test_support::RunResult r = test_support::run_program(program, {"--start"}, options);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> got;
    for (const auto& request : one.requests()) got.push_back(request.body);
    EXPECT_EQ(got, start_bodies(Expected{dir}, 1));
  }
}

TEST_F(LifecycleProgramTest, StartFailuresAreReportedOnStandardError) {
  struct Case {
    std::vector<std::pair<std::string, std::vector<Reply>>> script;
    std::string message;
    Methods methods;
  };
  const Reply ok = Reply::result(R"({"ok":true})");
  const Reply restarted = Reply::result(R"({"job_id":3,"ok":true})");
  const Reply boom = Reply::error(-32000, "boom");
  // Each row fails at a later step than the one before, except the last two, which both fail while
  // polling: one by an error reply, one by the state "error". The expected methods show that
  // nothing is sent after the failing step. In the first row the second action.set fails, so the
  // message names the server and not the daemon.
  const Case cases[] = {
      {{{"action.set", {ok, Reply::error(-32602, "bad spec")}}},
       "action_set failed for vexa_embedder_server: RPC error -32602: bad spec",
       {"action.set", "action.set"}},
      {{{"action.set", {ok}}, {"service.set", {boom}}},
       "service_set failed for vexa_embedder: RPC error -32000: boom",
       {"action.set", "action.set", "action.set", "service.set"}},
      {{{"action.set", {ok}}, {"service.set", {ok}}, {"service.restart", {boom}}},
       "service_restart failed for vexa_embedder: RPC error -32000: boom",
       {"action.set", "action.set", "action.set", "service.set", "service.restart"}},
      {{{"action.set", {ok}},
        {"service.set", {ok}},
        {"service.restart", {restarted}},
        {"service.status", {boom}}},
       "service_status failed: RPC error -32000: boom",
       {"action.set", "action.set", "action.set", "service.set", "service.restart",
        "service.status"}},
      {{{"action.set", {ok}},
        {"service.set", {ok}},
        {"service.restart", {restarted}},
        {"service.status", {state("error")}}},
       "vexa_embedder: startup failed \u2014 state 'error'",
       {"action.set", "action.set", "action.set", "service.set", "service.restart",
        "service.status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_support::TestPeer one;
    for (const auto& [method, replies] : c.script) one.on_method(method, replies);
    test_support::RunResult r = vexa({"--start"}, {{"VEXA_PROC_SOCKET", one.socket_path()}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Failed to start vexa_embedder: " + c.message + "\n");
    EXPECT_EQ(one.methods(), c.methods);
  }
}

TEST_F(LifecycleProgramTest, StopReportsEachOutcome) {
  struct Case {
    std::vector<Reply> statuses;
    std::vector<Reply> stops;
    int status;
    std::string out;
    std::string err;
    Methods methods;
  };
  // The manager answers with ok set to false, yet the first row succeeds. What decides is the
  // state reported afterwards, not this field.
  const Reply stopped = Reply::result(R"({"cancelled":0,"ok":false})");
  // "halted" ends the wait like "exited", while "failed" turns the stop into an error. A service
  // unknown to the manager is also an error, not a service that is already stopped.
  const Case cases[] = {
      {{state("running"), state("halted")},
       {stopped},
       0,
       "vexa_embedder stopped\nvexa_embedder stopped successfully\n",
       "",
       {"service.status", "service.stop", "service.status"}},
      {{state("exited")},
       {},
       0,
       "vexa_embedder is already stopped\nvexa_embedder stopped successfully\n",
       "",
       {"service.status"}},
      {{Reply::error(-32001, "unknown service")},
       {},
       1,
       "",
       "Failed to stop vexa_embedder: service_status failed for vexa_embedder: RPC error -32001: "
       "unknown service\n",
       {"service.status"}},
      {{state("running")},
       {Reply::error(-32000, "busy")},
       1,
       "",
       "Failed to stop vexa_embedder: service_stop failed for vexa_embedder: RPC error -32000: "
       "busy\n",
       {"service.status", "service.stop"}},
      {{state("running"), state("failed")},
       {stopped},
       1,
       "",
       "Failed to stop vexa_embedder: vexa_embedder: stop failed \u2014 state 'failed'\n",
       {"service.status", "service.stop", "service.status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err.empty() ? c.out : c.err);
    test_support::TestPeer one;
    one.on_method("service.status", c.statuses);
    // Rows that expect no stop request leave the method without a scripted reply, and the
    // comparison of methods below confirms that none was sent.
    if (!c.stops.empty()) one.on_method("service.stop", c.stops);
    test_support::RunResult r = vexa({"--stop"}, {{"VEXA_PROC_SOCKET", one.socket_path()}});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(one.methods(), c.methods);
  }
}

TEST_F(LifecycleProgramTest, WithoutAProcessManagerNothingIsSent) {
  // The path lies in the directory of a peer that is listening under another name. The final count
  // of zero connections shows that the program does not go looking for a neighbouring socket.
  const std::string path = peer.directory() + "/absent.sock";
  const std::string reason = "failed to connect to default socket " + path +
                             ": Connection error: Failed to connect to " + path +
                             ": No such file or directory (os error 2)\n";
  test_support::RunResult start = vexa({"--start"}, {{"VEXA_PROC_SOCKET", path}});
  EXPECT_EQ(start.status, 1);
  EXPECT_EQ(start.out, "");
  EXPECT_EQ(start.err, "Failed to start vexa_embedder: " + reason);
  test_support::RunResult stop = vexa({"--stop"}, {{"VEXA_PROC_SOCKET", path}});
  EXPECT_EQ(stop.status, 1);
  EXPECT_EQ(stop.out, "");
  EXPECT_EQ(stop.err, "Failed to stop vexa_embedder: " + reason);
  // Discovery from the socket directory when VEXA_PROC_SOCKET is unset.
  test_support::RunResult found =
      vexa({"--stop"}, {{"VEXA_PROC_SOCKET", "\xff"}, {"VEXA_SOCKET_DIR", peer.directory() + "/"}});
  // The value "\xff" is not UTF-8 and so counts as unset, and the path is built from the socket
  // directory. The trailing slash of the directory is not doubled here, unlike in the socket paths
  // of the service's definition.
  EXPECT_EQ(found.err, "Failed to stop vexa_embedder: failed to connect to default socket " +
                           peer.directory() +
                           "/vexa_proc/rpc.sock: Connection error: Failed to "
                           "connect to " +
                           peer.directory() +
                           "/vexa_proc/rpc.sock: No such file or directory (os error 2)\n");
  EXPECT_EQ(peer.connections(), 0u);
}

}  // namespace
}  // namespace vexa_cli
