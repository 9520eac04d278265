#pragma once
// End-to-end cases for the service commands: each runs the built vexa_embedder against a test
// peer and checks everything the program shows and sends.

#include <test_support/run_program.hpp>
#include <test_support/test_peer.hpp>
#include "program_path.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vexa_cli::testing {

struct CommandCase {
  std::string name{};
  std::vector<std::string> args{};  // after "-s <peer socket>"
  // The peer's answer: a result, or any reply; neither means nothing is scripted.
  std::string result{};
  std::optional<test_support::Reply> reply{};
  // The one request expected; an empty method means that no request may arrive.
  std::string method{};
  std::string params{};
  std::string out{};
  std::string err{};
  int status = 0;
  std::optional<std::string> input{};  // standard input; /dev/null when absent
  // Environment changes (RunOptions::env), such as VEXA_OUTPUT.
  std::map<std::string, std::optional<std::string>> env{};
};

inline std::string request_body(const std::string& method, const std::string& params) {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":1})";
}

inline void run_case(const CommandCase& c) {
  SCOPED_TRACE(c.name);
  test_support::TestPeer peer;
  if (c.reply) {
    peer.push(*c.reply);
  } else if (!c.result.empty()) {
    peer.push(test_support::Reply::result(c.result));
  }
  std::vector<std::string> args{"-s", peer.socket_path()};
  args.insert(args.end(), c.args.begin(), c.args.end());
  test_support::RunOptions options;
  options.input = c.input;
  options.env = c.env;
  // The reports unless a case asks for another form, whatever the tests run under.
  options.env.try_emplace("VEXA_OUTPUT", std::nullopt);
  test_support::RunResult run = test_support::run_program(vexa_embedder_path(), args, options);
  EXPECT_EQ(run.out, c.out);
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.status);
  std::vector<test_support::Request> requests = peer.requests();
  if (c.method.empty()) {
    EXPECT_TRUE(requests.empty()) << requests.front().body;
  } else {
    EXPECT_EQ(requests.size(), 1u);
    if (!requests.empty()) {
      EXPECT_EQ(requests[0].body, request_body(c.method, c.params));
    }
  }
}

inline void run_cases(const std::vector<CommandCase>& cases) {
  for (const CommandCase& c : cases) run_case(c);
}

}  // namespace vexa_cli::testing
