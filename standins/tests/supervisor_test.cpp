#include "../src/proc/supervisor.hpp"

#include "../src/common/rpc_fault.hpp"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace standins {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a test waits for a process to do what it must before calling it a failure.
constexpr std::chrono::milliseconds kPatience = 60s;

class SupervisorTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test programs that run side by side out of
    // each other's directories.
    dir_ =
        fs::temp_directory_path() / ("standins-proc-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    supervisor_ = std::make_unique<Supervisor>(io_, dir_.string());
  }
  void TearDown() override {
    // Stopping comes before the removal because the logs of the services lie in this directory.
    run(supervisor_->stop_all());
    fs::remove_all(dir_);
  }

  // Steps the loop one handler at a time and checks the future in between, so it returns once this
  // task is done even if other work is still pending on the loop. An exception from the task is
  // rethrown by get().
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    auto future = boost::asio::co_spawn(io_, std::move(task), boost::asio::use_future);
    while (future.wait_for(0s) != std::future_status::ready) io_.run_one_for(10ms);
    return future.get();
  }
  // Lets the supervisor work until the service reaches `state` or `limit` passes. The limit is
  // only there to end a test that fails; a loaded machine never comes near it.
  std::string wait_state(const std::string& name, const std::string& state,
                         std::chrono::milliseconds limit = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // At most one handler runs between two looks at the status, so a state that lasts from one
    // handler to the next is not missed.
    while (supervisor_->status(name).state != state &&
           std::chrono::steady_clock::now() < deadline) {
      io_.run_one_for(10ms);
    }
    // Returns the state actually found, so that a failed comparison in the caller prints it.
    return supervisor_->status(name).state;
  }

  // Registers the action before the service that lists it, since set_service refuses names of
  // undefined actions. Empty checks or env leave the optional fields unset.
  void define(const std::string& script, std::optional<std::int64_t> stop_timeout_ms = {},
              std::vector<HealthCheckSpec> checks = {},
              std::map<std::string, std::string> env = {}) {
    ActionDefinition action;
    action.name = "worker";
    action.script = script;
    action.interpreter = "sh";
    action.stop_timeout_ms = stop_timeout_ms;
    if (!checks.empty()) action.health_checks = checks;
    if (!env.empty()) action.env = env;
    action.retry_policy = RetryPolicySpec{500};
    supervisor_->set_action(action);
    ServiceConfigDefinition config;
    config.context_name = "core";
    config.service.name = "svc";
    config.service.actions = std::vector<std::string>{"worker"};
    supervisor_->set_service(config);
  }

  // A log that does not exist yet reads as empty text, so polling may begin before the process has
  // written anything.
  std::string log() const {
    std::ifstream in(dir_ / "svc.worker.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
  boost::asio::io_context io_;
  // Declared after io_, so it is destroyed while the loop it was given still exists.
  std::unique_ptr<Supervisor> supervisor_;
};

TEST_F(SupervisorTest, StartsAndStopsAService) {
  // With exec, sleep takes over the shell's process, so one pid stands for the whole action.
  define("echo \"value=$DEMO_VALUE\"; exec sleep 30", {}, {}, {{"DEMO_VALUE", "42"}});
  EXPECT_EQ(supervisor_->status("svc").state, "created");
  EXPECT_GT(run(supervisor_->restart("svc")), 0);
  EXPECT_EQ(wait_state("svc", "running"), "running");
  const StatusResult running = supervisor_->status("svc");
  ASSERT_TRUE(running.pid);
  // Signal 0 delivers nothing and only asks whether the pid exists. A zombie would still count as
  // existing, which is why the same call failing after the stop shows that the process was reaped.
  EXPECT_EQ(::kill(static_cast<pid_t>(*running.pid), 0), 0);
  EXPECT_TRUE(running.current_run_id);
  // The log is polled apart from the state, as "running" does not say whether the echo has been
  // written yet.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (log().find("value=42") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    io_.run_one_for(10ms);
  }
  EXPECT_NE(log().find("value=42"), std::string::npos);  // the action's env, its output logged

  EXPECT_EQ(run(supervisor_->stop("svc")), 1);
  EXPECT_EQ(wait_state("svc", "exited"), "exited");
  EXPECT_FALSE(supervisor_->status("svc").pid);
  EXPECT_NE(::kill(static_cast<pid_t>(*running.pid), 0), 0);  // gone and reaped
}

TEST_F(SupervisorTest, RestartReplacesTheRunningProcesses) {
  define("exec sleep 30");
  run(supervisor_->restart("svc"));
  ASSERT_EQ(wait_state("svc", "running"), "running");
  const auto first = *supervisor_->status("svc").pid;
  run(supervisor_->restart("svc"));
  ASSERT_EQ(wait_state("svc", "running"), "running");
  const StatusResult second = supervisor_->status("svc");
  EXPECT_NE(*second.pid, first);
  // Two calls to restart give a count of 1: the first one merely started the service.
  EXPECT_EQ(second.restarts, 1);
  EXPECT_NE(::kill(static_cast<pid_t>(first), 0), 0);
}

TEST_F(SupervisorTest, AProcessThatDiesOnItsOwnFailsTheService) {
  // Nobody asked for a stop here, so the expected state is "failed", where a requested stop ends
  // in "exited".
  define("exit 3");
  run(supervisor_->restart("svc"));
  EXPECT_EQ(wait_state("svc", "failed"), "failed");
  EXPECT_EQ(supervisor_->status("svc").last_error.value_or(""),
            "action worker exited with status 3");
}

TEST_F(SupervisorTest, KillsAProcessThatIgnoresItsStopSignal) {
  define("trap '' TERM; echo ready; while :; do sleep 0.05; done", 200);
  run(supervisor_->restart("svc"));
  ASSERT_EQ(wait_state("svc", "running"), "running");
  // The script prints "ready" after its trap is set. Stopping earlier could deliver SIGTERM to a
  // shell that does not ignore it yet, and the forced kill would go untested.
  const auto ready_deadline = std::chrono::steady_clock::now() + kPatience;
  while (log().find("ready") == std::string::npos &&
         std::chrono::steady_clock::now() < ready_deadline) {
    io_.run_one_for(10ms);
  }
  ASSERT_NE(log().find("ready"), std::string::npos);
  run(supervisor_->stop("svc"));
  // The process ignores SIGTERM and never ends by itself: it exits only when killed.
  EXPECT_EQ(wait_state("svc", "exited"), "exited");
}

TEST_F(SupervisorTest, WaitsForHealthChecksAndFailsWhenTheyNeverPass) {
  HealthCheckSpec check;
  // Nothing creates this socket, so the check cannot succeed.
  check.openrpc_socket = (dir_ / "nobody.sock").string();
  define("exec sleep 30", {}, {check});
  run(supervisor_->restart("svc"));
  EXPECT_EQ(wait_state("svc", "failed"), "failed");
  EXPECT_EQ(supervisor_->status("svc").last_error.value_or(""),
            "health checks did not pass in time");
  // What did start is taken down again.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The pid is polled on its own, so the test does not depend on it vanishing at the moment the
  // state changes.
  while (supervisor_->status("svc").pid && std::chrono::steady_clock::now() < deadline) {
    io_.run_one_for(10ms);
  }
  EXPECT_FALSE(supervisor_->status("svc").pid);
}

TEST_F(SupervisorTest, RefusesUnknownNamesAndBadDefinitions) {
  // Gives 0 when nothing is thrown, which then differs from the expected code. Exceptions of other
  // types pass through and fail the test.
  const auto code_of = [](auto&& f) -> std::int64_t {
    try {
      f();
    } catch (const RpcFault& e) {
      return e.code();
    }
    return 0;
  };
  EXPECT_EQ(code_of([&] { supervisor_->status("missing"); }), RpcFault::kNotFound);
  EXPECT_EQ(code_of([&] { run(supervisor_->restart("missing")); }), RpcFault::kNotFound);
  EXPECT_EQ(code_of([&] { run(supervisor_->stop("missing")); }), RpcFault::kNotFound);
  ServiceConfigDefinition config;
  config.service.name = "svc";
  config.service.actions = std::vector<std::string>{"undefined"};
  EXPECT_EQ(code_of([&] { supervisor_->set_service(config); }), RpcFault::kNotFound);
  ActionDefinition action;
  action.name = "a";
  action.script = "/bin/true";
  action.interpreter = "python";
  EXPECT_EQ(code_of([&] { supervisor_->set_action(action); }), RpcFault::kInvalidParams);
  // The interpreter is put right first, so that the next refusal can come only from the stop
  // signal.
  action.interpreter = "exec";
  action.stop_signal = "SIGNOPE";
  EXPECT_EQ(code_of([&] { supervisor_->set_action(action); }), RpcFault::kInvalidParams);
}

TEST_F(SupervisorTest, AProgramThatCannotRunFailsTheService) {
  ActionDefinition action;
  action.name = "worker";
  action.script = (dir_ / "no-such-program").string();
  // Run through "sh", the shell would start and report the missing program itself; "exec" makes
  // the start of the action fail.
  action.interpreter = "exec";
  supervisor_->set_action(action);
  ServiceConfigDefinition config;
  config.service.name = "svc";
  config.service.actions = std::vector<std::string>{"worker"};
  supervisor_->set_service(config);
  // restart must finish without throwing here; the failure is expected in the status.
  run(supervisor_->restart("svc"));
  EXPECT_EQ(wait_state("svc", "failed"), "failed");
  EXPECT_NE(supervisor_->status("svc").last_error.value_or("").find("No such file"),
            std::string::npos);
}

}  // namespace
}  // namespace standins
