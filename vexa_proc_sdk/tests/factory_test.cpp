#include <test_support/run_coroutine.hpp>
#include <test_support/test_peer.hpp>
#include <vexa_proc_sdk/builders/action_builder.hpp>
#include <vexa_proc_sdk/builders/service_builder.hpp>
#include <vexa_proc_sdk/factory/error.hpp>
#include <vexa_proc_sdk/factory/factory.hpp>

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <exception>

namespace vexa_proc_sdk {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test_support::Reply;
using test_support::run;
using Methods = std::vector<std::string>;

// Enough for the set calls, but it lacks `job_id`, so as a reply to service.restart it fails to
// decode; one restart case below relies on that.
const std::string kOk = R"({"ok":true})";
const std::string kRestarted = R"({"job_id":1,"ok":true})";
const std::string kStopped = R"({"cancelled":0,"ok":true})";

// The word goes into the JSON text unescaped, so it must not hold quotes or backslashes.
// state("ok") gives {"state":"ok"}.
Reply state(const std::string& word) {
  return Reply::result(R"({"state":")" + word + R"("})");
}

// Registering this takes four requests, three action.set and one service.set. The indexes, ids and
// request counts in the restart tests build on that number.
ServiceBuildResult three_actions() {
  return ServiceBuilder("svc")
      .context_name("core")
      .action(ActionBuilder::create("one", "/bin/one"))
      .action(ActionBuilder::create("two", "/bin/two"))
      .action(ActionBuilder::create("three", "/bin/three"))
      .build();
}

class FactoryTest : public ::testing::Test {
 protected:
  VexaProcFactory& factory() {
    // Connecting on first use lets a test replace `clock` beforehand. Later calls return the same
    // factory, so its request ids keep counting up.
    if (!factory_) {
      factory_.emplace(run(VexaProcRPCAPIClient::connect_socket(peer.socket_path())), clock);
    }
    return *factory_;
  }

  // The message of an operation that is expected to fail.
  template <class T>
  std::string failure(boost::asio::awaitable<T> operation,
                      std::optional<Error::Kind> kind = std::nullopt) {
    try {
      run(std::move(operation));
    } catch (const Error& e) {
      if (kind) {
        EXPECT_EQ(e.kind(), *kind);
      }
      return e.what();
    }
    ADD_FAILURE() << "the operation succeeded";
    return {};
  }

  // Members are destroyed in reverse order, so the factory and its client go before the peer they
  // talk to.
  test_support::TestPeer peer;
  std::string printed;
  // Appends the text as it comes, without adding line ends, so the newlines in the expected output
  // are the factory's own.
  ProgressSink sink = [this](std::string_view line) { printed += line; };
  VexaProcFactory::Clock clock = [] { return steady_clock::now(); };

 private:
  std::optional<VexaProcFactory> factory_;
};

TEST_F(FactoryTest, RegisterSendsEveryActionInOrderThenTheService) {
  // The one scripted reply serves all three action.set calls. `ok` being false does not count as a
  // rejection; only an error reply or a failed call stops the registration.
  peer.on_method("action.set", {Reply::result(R"({"ok":false})")});
  peer.on_method("service.set", {Reply::result(R"({"ok":false})")});
  run(factory().register_service_def("svc", three_actions()));

  ASSERT_EQ(peer.methods(), (Methods{"action.set", "action.set", "action.set", "service.set"}));
  const auto requests = peer.requests();
  EXPECT_EQ(
      requests[0].body,
      R"({"jsonrpc":"2.0","method":"action.set","params":{"spec":{"name":"one","script":"/bin/one"}},"id":1})");
  EXPECT_EQ(requests[1].json.at("params").at("spec").at("name"), "two");
  EXPECT_EQ(requests[2].json.at("params").at("spec").at("name"), "three");
  // The service config lists its actions by name only; their scripts went ahead in the action.set
  // calls.
  EXPECT_EQ(requests[3].body,
            R"({"jsonrpc":"2.0","method":"service.set","params":{"config":{"context_name":"core",)"
            R"("service":{"actions":["one","two","three"],"name":"svc"}}},"id":4})");
  EXPECT_EQ(printed, "");
}

TEST_F(FactoryTest, ARejectedActionStopsRegistration) {
  // Only the second reply is an error. The third would accept action `three`, so the missing third
  // request shows that registration stopped at the failure.
  peer.on_method("action.set",
                 {Reply::result(kOk), Reply::error(-32602, "bad spec"), Reply::result(kOk)});
  // The message names the action that was refused, not the service.
  EXPECT_EQ(failure(factory().register_service_def("svc", three_actions()), Error::Kind::ActionSet),
            "action_set failed for two: RPC error -32602: bad spec");
  EXPECT_EQ(peer.methods(), (Methods{"action.set", "action.set"}));
}

TEST_F(FactoryTest, RestartRegistersRestartsAndPollsUntilRunning) {
  peer.on_method("action.set", {Reply::result(kOk)});
  peer.on_method("service.set", {Reply::result(kOk)});
  peer.on_method("service.restart", {Reply::result(kRestarted)});
  peer.on_method("service.status", {state("starting"), Reply::result("{}"),
                                    Reply::result(R"({"state":"running","pid":4242})")});
  const auto start = steady_clock::now();
  const ServiceStatusOutput running =
      run(factory().restart_service("svc", three_actions(), 5, sink));
  const auto elapsed = steady_clock::now() - start;
  EXPECT_EQ(running.pid, 4242);

  EXPECT_EQ(printed, "svc started (pid: Some(4242))\n");
  EXPECT_EQ(peer.methods(),
            (Methods{"action.set", "action.set", "action.set", "service.set", "service.restart",
                     "service.status", "service.status", "service.status"}));
  const auto requests = peer.requests();
  EXPECT_EQ(requests[4].body,
            R"({"jsonrpc":"2.0","method":"service.restart","params":{"name":"svc"},"id":5})");
  EXPECT_EQ(requests[7].body,
            R"({"jsonrpc":"2.0","method":"service.status","params":{"name":"svc"},"id":8})");
  // Two pauses of 500 ms between three polls.
  EXPECT_GE(elapsed, milliseconds(1000));
}

TEST_F(FactoryTest, WaitRunningPollsAtOnceAndShowsAnUnknownPidAsNone) {
  peer.on_method("service.status", {state("ok")});
  const auto start = steady_clock::now();
  EXPECT_EQ(run(factory().wait_running("svc", 5, sink)).pid, std::nullopt);
  // A pause before the first poll would take the whole poll interval.
  EXPECT_LT(steady_clock::now() - start, VexaProcFactory::kPollInterval);
  EXPECT_EQ(printed, "svc started (pid: None)\n");
  EXPECT_EQ(peer.methods(), Methods{"service.status"});
}

TEST_F(FactoryTest, RestartFailuresNameTheStep) {
  // `script` lists the replies per method, and `requests` is the number of calls made up to and
  // including the failing one.
  struct Case {
    std::vector<std::pair<std::string, std::vector<Reply>>> script;
    std::string message;
    Error::Kind kind;
    std::size_t requests;
  };
  const Reply boom = Reply::error(-32000, "boom");
  const std::vector<Reply> ok{Reply::result(kOk)};
  // Counts start from the four registration requests: a failed service.set is the 4th, a failed
  // restart the 5th, a bad first poll the 6th and a bad second poll the 7th. In the third case the
  // peer does reply, but the result has no `job_id`, so the restart fails while decoding and the
  // message given here is only its beginning.
  const Case cases[] = {
      {{{"action.set", ok}, {"service.set", {boom}}},
       "service_set failed for svc: RPC error -32000: boom",
       Error::Kind::ServiceSet,
       4},
      {{{"action.set", ok}, {"service.set", ok}, {"service.restart", {boom}}},
       "service_restart failed for svc: RPC error -32000: boom",
       Error::Kind::ServiceRestart,
       5},
      {{{"action.set", ok}, {"service.set", ok}, {"service.restart", {Reply::result(kOk)}}},
       "service_restart failed for svc: Deserialization error: Failed to deserialize result: ",
       Error::Kind::ServiceRestart,
       5},
      {{{"action.set", ok},
        {"service.set", ok},
        {"service.restart", {Reply::result(kRestarted)}},
        {"service.status", {state("starting"), boom}}},
       "service_status failed: RPC error -32000: boom",
       Error::Kind::ServiceStatus,
       7},
      {{{"action.set", ok},
        {"service.set", ok},
        {"service.restart", {Reply::result(kRestarted)}},
        {"service.status", {state("failed")}}},
       "svc: startup failed \u2014 state 'failed'",
       Error::Kind::StartupFailed,
       6},
      {{{"action.set", ok},
        {"service.set", ok},
        {"service.restart", {Reply::result(kRestarted)}},
        {"service.status", {state("created"), state("error")}}},
       "svc: startup failed \u2014 state 'error'",
       Error::Kind::StartupFailed,
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_support::TestPeer one;
    for (const auto& [method, replies] : c.script) one.on_method(method, replies);
    VexaProcFactory f(run(VexaProcRPCAPIClient::connect_socket(one.socket_path())));
    std::string message = failure(f.restart_service("svc", three_actions(), 5, sink), c.kind);
    // Every case must match at least this far; substr stops at the end of a shorter message, which
    // then compares unequal.
    EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    // Only the decoding case has the restart kind and a message ending in a space, so it alone is
    // checked by prefix and detail. The other restart case ends in "boom" and is compared whole,
    // like the rest.
    if (c.kind != Error::Kind::ServiceRestart || c.message.back() != ' ') {
      EXPECT_EQ(message, c.message);
    } else {
      EXPECT_NE(message.find("missing field `job_id`"), std::string::npos) << message;
    }
    EXPECT_EQ(one.requests().size(), c.requests);
  }
  // All cases write to the fixture's sink, so one check after the loop shows that no failed
  // restart printed a line.
  EXPECT_EQ(printed, "");
}

// The pauses between polls are timer waits: other work on the loop goes on meanwhile.
TEST_F(FactoryTest, PausesLeaveTheLoopFreeForOtherWork) {
  peer.on_method("service.status", {state("starting"), state("starting"), state("running")});
  // The factory connects here, on a loop other than `io`, which does not exist yet; only the
  // polling runs on `io`.
  VexaProcFactory& f = factory();
  boost::asio::io_context io;
  // A plain bool is enough, because both coroutines run on the one thread that calls io.run().
  bool done = false;
  int ticks = 0;
  // co_spawn hands a coroutine's exception to this handler, null if there was none. Rethrowing
  // lets it leave io.run() and fail the test; otherwise a failed wait would leave `done` false and
  // the ticker running forever.
  const auto rethrow = [](std::exception_ptr e) {
    if (e) std::rethrow_exception(e);
  };
  // co_spawn is given the lambda itself, not the awaitable it returns, so Asio keeps the lambda
  // and its captures alive while the coroutine runs.
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        co_await f.wait_running("svc", 5, sink);
        done = true;
      },
      rethrow);
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        boost::asio::steady_timer timer(io);
        // `done` is looked at after each tick, so the ticker ends at most one tick after the wait
        // does. The loop is then out of work and io.run() returns.
        while (!done) {
          timer.expires_after(milliseconds(50));
          co_await timer.async_wait(boost::asio::use_awaitable);
          ++ticks;
        }
      },
      rethrow);
  io.run();
  EXPECT_EQ(printed, "svc started (pid: None)\n");
  // Two pauses of 500 ms hold about twenty ticks; a blocking sleep would let through a few.
  EXPECT_GE(ticks, 12);
}

TEST_F(FactoryTest, WaitRunningGivesUpAtItsLimit) {
  // "exited" is not a final state while starting.
  peer.on_method("service.status", {state("exited")});
  const auto start = steady_clock::now();
  EXPECT_EQ(failure(factory().wait_running("svc", 1, sink), Error::Kind::StartupTimeout),
            "svc: startup timeout (1s)");
  const auto elapsed = steady_clock::now() - start;
  EXPECT_GE(elapsed, milliseconds(1000));
  // It stops polling at the first check past the 1 s limit, about 1.5 s in; only a wait that
  // ignores the limit reaches this bound.
  EXPECT_LT(elapsed, milliseconds(30000));
  // With polls 500 ms apart and the first one made at once, a limit of 1 s has room for a second
  // poll.
  EXPECT_GE(peer.requests().size(), 2u);
  EXPECT_EQ(printed, "");
}

TEST_F(FactoryTest, WaitExitedGivesUpAtItsLimitWhileTheServiceIsOnlyCreated) {
  // "created" does not end this wait, although stop_service takes the same state for already
  // stopped in its first check.
  peer.on_method("service.status", {state("created")});
  const auto start = steady_clock::now();
  EXPECT_EQ(failure(factory().wait_exited("svc", 1, sink), Error::Kind::StopTimeout),
            "svc: stop timeout (1s)");
  EXPECT_GE(steady_clock::now() - start, milliseconds(1000));
  EXPECT_GE(peer.requests().size(), 2u);
}

TEST_F(FactoryTest, TheDeadlineIsTestedBeforeEachPollOnly) {
  // A clock that moves 40 s per reading: the deadline (reading 1) is 60 s on, the checks
  // before the first poll (40 s) and the second (80 s) see it still ahead and then passed.
  auto base = steady_clock::now();
  int readings = 0;
  // The clock has to be replaced before the first call of factory(), which hands it over. The
  // post-increment makes the first reading `base` itself, so the three readings are 0, 40 and 80
  // s.
  clock = [&] { return base + std::chrono::seconds(40) * readings++; };
  peer.on_method("service.status", {state("stopping")});
  EXPECT_EQ(failure(factory().wait_exited("svc", 60, sink)), "svc: stop timeout (60s)");
  // The only poll falls between the second and third readings.
  EXPECT_EQ(peer.requests().size(), 1u);
  // One reading sets the deadline and one precedes each check; a further test after the poll would
  // make a fourth.
  EXPECT_EQ(readings, 3);
}

// An operation owns its arguments: it may be made, its arguments dropped, and awaited later
// (under the sanitizers a borrowed name or sink would be read after its end).
TEST_F(FactoryTest, AnOperationAwaitedAfterItsArgumentsAreGoneStillHasThem) {
  peer.on_method("action.set", {Reply::result(kOk)});
  peer.on_method("service.set", {Reply::result(kOk)});
  peer.on_method("service.restart", {Reply::result(kRestarted)});
  peer.on_method("service.status", {Reply::result(R"({"state":"running","pid":7})")});
  std::optional<boost::asio::awaitable<ServiceStatusOutput>> operation;
  {
    std::string name = "svc-" + std::string(40, 'x');
    ServiceBuildResult definition = three_actions();
    ProgressSink own_sink = [this](std::string_view line) { printed += line; };
    operation.emplace(factory().restart_service(name, std::move(definition), 5, own_sink));
    name.assign(name.size(), '?');
  }
  run(std::move(*operation));
  EXPECT_EQ(printed, "svc-" + std::string(40, 'x') + " started (pid: Some(7))\n");
  EXPECT_EQ(peer.requests().at(5).body,
            R"({"jsonrpc":"2.0","method":"service.status","params":{"name":"svc-)" +
                std::string(40, 'x') + R"("},"id":6})");
}

TEST_F(FactoryTest, StopSkipsTheStopRequestWhenAlreadyStopped) {
  for (const std::string word : {"exited", "halted", "created"}) {
    SCOPED_TRACE(word);
    test_support::TestPeer one;
    one.on_method("service.status", {state(word)});
    VexaProcFactory f(run(VexaProcRPCAPIClient::connect_socket(one.socket_path())));
    printed.clear();
    EXPECT_EQ(run(f.stop_service("svc", 5, sink)), StopOutcome::AlreadyStopped);
    EXPECT_EQ(printed, "svc is already stopped\n");
    EXPECT_EQ(one.methods(), Methods{"service.status"});
  }
}

TEST_F(FactoryTest, StopSendsTheStopRequestForEveryOtherStateAndWaits) {
  const std::vector<Reply> first_states = {
      state("running"), state("ok"),     state("failed"),     state("error"),
      state("Exited"),  state("paused"), Reply::result("{}"), Reply::result(R"({"state":null})")};
  for (const Reply& first : first_states) {
    SCOPED_TRACE(first.body);
    test_support::TestPeer one;
    one.on_method("service.status", {first, state("halted")});
    one.on_method("service.stop", {Reply::result(R"({"cancelled":0,"ok":false})")});
    VexaProcFactory f(run(VexaProcRPCAPIClient::connect_socket(one.socket_path())));
    printed.clear();
    EXPECT_EQ(run(f.stop_service("svc", 5, sink)), StopOutcome::Stopped);
    EXPECT_EQ(printed, "svc stopped\n");
    EXPECT_EQ(one.methods(), (Methods{"service.status", "service.stop", "service.status"}));
    EXPECT_EQ(one.requests().at(1).body,
              R"({"jsonrpc":"2.0","method":"service.stop","params":{"name":"svc"},"id":2})");
  }
}

TEST_F(FactoryTest, StopWaitsThroughTransitionStates) {
  // "running" is used up by the first check. Of the polled states, "stopping" and "created" keep
  // the wait going and "exited" ends it.
  peer.on_method("service.status",
                 {state("running"), state("stopping"), state("created"), state("exited")});
  peer.on_method("service.stop", {Reply::result(kStopped)});
  run(factory().stop_service("svc", 5, sink));
  EXPECT_EQ(printed, "svc stopped\n");
  EXPECT_EQ(peer.methods(), (Methods{"service.status", "service.stop", "service.status",
                                     "service.status", "service.status"}));
}

TEST_F(FactoryTest, StopFailuresNameTheStep) {
  // `statuses` covers both the first check and the polls after the stop request. An empty `stops`
  // means the case ends before service.stop is called.
  struct Case {
    std::vector<Reply> statuses;
    std::vector<Reply> stops;
    std::string message;
    Error::Kind kind;
    Methods methods;
  };
  const Reply boom = Reply::error(-32000, "boom");
  // A failed status call reads differently by step: the first check says "failed for svc", a poll
  // during the wait only "failed".
  const Case cases[] = {
      {{boom},
       {},
       "service_status failed for svc: RPC error -32000: boom",
       Error::Kind::ServiceStatus,
       {"service.status"}},
      {{state("running")},
       {boom},
       "service_stop failed for svc: RPC error -32000: boom",
       Error::Kind::ServiceStop,
       {"service.status", "service.stop"}},
      {{state("running"), boom},
       {Reply::result(kStopped)},
       "service_status failed: RPC error -32000: boom",
       Error::Kind::ServiceStatus,
       {"service.status", "service.stop", "service.status"}},
      {{state("running"), state("failed")},
       {Reply::result(kStopped)},
       "svc: stop failed \u2014 state 'failed'",
       Error::Kind::StopFailed,
       {"service.status", "service.stop", "service.status"}},
      {{state("running"), state("stopping"), state("error")},
       {Reply::result(kStopped)},
       "svc: stop failed \u2014 state 'error'",
       Error::Kind::StopFailed,
       {"service.status", "service.stop", "service.status", "service.status"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test_support::TestPeer one;
    one.on_method("service.status", c.statuses);
    if (!c.stops.empty()) one.on_method("service.stop", c.stops);
    VexaProcFactory f(run(VexaProcRPCAPIClient::connect_socket(one.socket_path())));
    EXPECT_EQ(failure(f.stop_service("svc", 5, sink), c.kind), c.message);
    EXPECT_EQ(one.methods(), c.methods);
  }
  // None of the failed stops may have printed that the service stopped.
  EXPECT_EQ(printed, "");
}

TEST_F(FactoryTest, ABrokenConnectionDuringAWaitEndsIt) {
  peer.on_method("service.status", {state("starting")});
  // Proves that the connection works first, so the failure below comes from stopping the peer.
  run(factory().client().service_status({"svc", std::nullopt}));
  peer.stop();
  // A failed poll ends the wait at once. Had it been retried until the 5 s limit, the message
  // would be the startup timeout.
  const std::string message = failure(factory().wait_running("svc", 5, sink));
  // Only the beginning is compared; the system's reason after the path is left open.
  EXPECT_EQ(message.rfind("service_status failed: Connection error: Failed to connect to " +
                              peer.socket_path() + ": ",
                          0),
            0u)
      << message;
}

}  // namespace
}  // namespace vexa_proc_sdk
