/*
 * Pins the exact JSON text that the builders and specs produce, comparing whole strings so that
 * key order, omitted fields and escaping are checked together. The ServiceBuilder cases go through
 * the chained calls and look at both halves of the build result: the config that is serialised and
 * the list of actions beside it. The ActionSpec cases mostly start from ActionBuilder::create and
 * then assign members directly.
 */
#include <openrpc/json/record.hpp>
#include <vexa_proc_sdk/builders/action_builder.hpp>
#include <vexa_proc_sdk/builders/service_builder.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vexa_proc_sdk {
namespace {

using openrpc::json::to_json;

// context_name sits beside the service object, not inside it, and without actions the service has
// no "actions" key at all.
TEST(ServiceBuilder, NameAndContextOnlyBuildAServiceWithOnlyItsName) {
  ServiceBuildResult result = ServiceBuilder("svc").context_name("core").build();
  EXPECT_EQ(to_json(result.config), R"({"context_name":"core","service":{"name":"svc"}})");
  EXPECT_TRUE(result.actions.empty());
}

// context_name is written even when it was not given, unlike description, status and class, which
// disappear when empty.
TEST(ServiceBuilder, EmptyContextNameIsStillSent) {
  EXPECT_EQ(to_json(ServiceBuilder("svc").build().config),
            R"({"context_name":"","service":{"name":"svc"}})");
}

// The setters are called in a different order from the expected keys, so the output order cannot
// come from the call order. class_name goes out as "class", and the action appears by name only.
TEST(ServiceBuilder, EveryFieldSetGoesOutInAlphabeticalOrder) {
  ServiceBuildResult result = ServiceBuilder("svc")
                                  .context_name("ctx")
                                  .description("d")
                                  .status("start")
                                  .class_name("user")
                                  .requires_services({"a", "b"})
                                  .after_services({"c"})
                                  .critical(true)
                                  .action(ActionBuilder::create("one", "/bin/one"))
                                  .build();
  EXPECT_EQ(to_json(result.config),
            R"({"context_name":"ctx","service":{"actions":["one"],"class":"user","critical":true,)"
            R"("dependencies":{"after":["c"],"requires":["a","b"]},"description":"d",)"
            R"("name":"svc","status":"start"}})");
}

// The config lists only names, while result.actions holds the full specs at the same positions.
// Both keep the second "one": index 0 has script "1" and index 3 has "1b", so removing duplicates
// by name would lose a script.
TEST(ServiceBuilder, ActionsKeepTheirOrderAndRepeatedNamesAreListedTwice) {
  ServiceBuildResult result = ServiceBuilder("svc")
                                  .action(ActionBuilder::create("one", "1"))
                                  .action(ActionBuilder::create("two", "2"))
                                  .action(ActionBuilder::create("three", "3"))
                                  .action(ActionBuilder::create("one", "1b"))
                                  .build();
  EXPECT_EQ(to_json(result.config.service.actions), R"(["one","two","three","one"])");
  ASSERT_EQ(result.actions.size(), 4u);
  EXPECT_EQ(result.actions[0].script, "1");
  EXPECT_EQ(result.actions[1].name, "two");
  EXPECT_EQ(result.actions[2].name, "three");
  EXPECT_EQ(result.actions[3].script, "1b");
}

// The dependencies object exists only if at least one list has entries, and then holds just the
// lists that do. With both lists empty the whole key is gone.
TEST(ServiceBuilder, DependenciesHoldOnlyTheListsThatWereGiven) {
  struct Case {
    // The trailing underscore is needed because requires is a keyword in C++20.
    std::vector<std::string> requires_;
    std::vector<std::string> after;
    std::string expected;
  };
  const Case cases[] = {
      {{}, {"x"}, R"({"context_name":"","service":{"dependencies":{"after":["x"]},"name":"s"}})"},
      {{"y"},
       {},
       R"({"context_name":"","service":{"dependencies":{"requires":["y"]},"name":"s"}})"},
      {{}, {}, R"({"context_name":"","service":{"name":"s"}})"},
  };
  for (const Case& c : cases) {
    ServiceBuildResult result =
        ServiceBuilder("s").requires_services(c.requires_).after_services(c.after).build();
    EXPECT_EQ(to_json(result.config), c.expected);
  }
}

// False and "" count as not set in this builder, so making these calls gives the same JSON as
// leaving them out.
TEST(ServiceBuilder, CriticalFalseAndEmptyStringsAreLeftOut) {
  ServiceBuildResult result =
      ServiceBuilder("s").critical(false).description("").status("").class_name("").build();
  EXPECT_EQ(to_json(result.config), R"({"context_name":"","service":{"name":"s"}})");
}

// The baseline for the cases below: other keys appear only once their members have been assigned.
TEST(ActionBuilder, FreshActionHasOnlyNameAndScript) {
  EXPECT_EQ(to_json(ActionBuilder::create("n", "/bin/n")), R"({"name":"n","script":"/bin/n"})");
}

// Neighbouring numbers differ within each nested record, so two swapped members or keys would
// change the text and fail the comparison.
TEST(ActionSpec, EveryFieldGoesOutInAlphabeticalOrder) {
  ActionSpec spec = ActionBuilder::create("n", "s");
  // Brace initialisation follows declaration order, so 7, "m", "p" and 0.5 land in max_tokens,
  // model, system_prompt and temperature.
  spec.ai_config = AiConfig{7, "m", "p", 0.5};
  // The second dependency has no type, so it goes out as {"action":"b"} without a dep_type key.
  spec.depends_on = std::vector<ActionDep>{{"a", "hard"}, {"b", std::nullopt}};
  spec.description = "d";
  spec.dir = "/w";
  spec.env = std::map<std::string, std::string>{{"K", "V"}};
  spec.health_checks = std::vector<HealthCheck>{
      HealthCheck{"n", HealthCheckPolicy{1, 2, 3, 4}, "http://h", "http://o", "/s", 80}};
  // The schema is a string member, so it is sent as the quoted text "{}" and not as a JSON object.
  spec.input_schema = "{}";
  spec.interpreter = "exec";
  // An assigned false is written here, unlike critical(false) in the service builder; a fresh
  // action has no is_process key.
  spec.is_process = false;
  spec.kill_other = KillOther{"k", std::vector<std::int64_t>{1, 2}, std::vector<std::string>{"f"},
                              std::vector<std::string>{"/x"}};
  spec.log_level_max = 3;
  spec.retry_policy = RetryPolicy{false, 1, 2, 3, 4, 5};
  spec.schedule_policy = SchedulePolicy{"* * *", 1, 2, 3, 4};
  spec.stop_signal = "SIGINT";
  spec.stop_timeout_ms = 9;
  spec.tags = std::vector<std::string>{"t"};
  spec.timeout_ms = 10;
  spec.tty = true;
  EXPECT_EQ(to_json(spec),
            R"({"ai_config":{"max_tokens":7,"model":"m","system_prompt":"p","temperature":0.5},)"
            R"("depends_on":[{"action":"a","dep_type":"hard"},{"action":"b"}],"description":"d",)"
            R"("dir":"/w","env":{"K":"V"},"health_checks":[{"action":"n","health_check_policy":)"
            R"({"interval_ms":1,"retries":2,"start_period_ms":3,"timeout_ms":4},"http_url":)"
            R"("http://h","openrpc_http_url":"http://o","openrpc_socket":"/s","tcp_port":80}],)"
            R"("input_schema":"{}","interpreter":"exec","is_process":false,"kill_other":)"
            R"({"action":"k","port":[1,2],"process_filters":["f"],"socket":["/x"]},)"
            R"("log_level_max":3,"name":"n","retry_policy":{"backoff":false,"delay_ms":1,)"
            R"("max_attempts":2,"max_delay_ms":3,"stability_period_ms":4,"start_timeout_ms":5},)"
            R"("schedule_policy":{"cron":"* * *","end_time":1,"interval_ms":2,)"
            R"("nr_of_instances":3,"start_time":4},"script":"s","stop_signal":"SIGINT",)"
            R"("stop_timeout_ms":9,"tags":["t"],"timeout_ms":10,"tty":true})");
}

// Omission works at each nesting level: unset members vanish from a nested record, but the record
// itself stays once it has been assigned.
TEST(ActionSpec, PartlyFilledNestedRecordsHoldOnlyTheirSetMembers) {
  RetryPolicy retry;
  retry.backoff = true;
  retry.delay_ms = 2000;
  EXPECT_EQ(to_json(retry), R"({"backoff":true,"delay_ms":2000})");

  HealthCheck check;
  // A policy with nothing set is still present, so it is written as {} instead of being dropped.
  check.health_check_policy = HealthCheckPolicy{};
  EXPECT_EQ(to_json(check), R"({"health_check_policy":{}})");

  ActionSpec spec = ActionBuilder::create("n", "s");
  spec.kill_other = KillOther{};
  // An empty map also counts as set and goes out as "env":{}, whereas the service builder drops
  // empty dependency lists.
  spec.env = std::map<std::string, std::string>{};
  EXPECT_EQ(to_json(spec), R"({"env":{},"kill_other":{},"name":"n","script":"s"})");
}

// JSON has no notation for NaN or infinity. The key is kept with null, so a temperature that was
// set to such a value still differs from one that was never set.
TEST(ActionSpec, NonFiniteTemperatureIsWrittenAsNull) {
  AiConfig config;
  config.temperature = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(to_json(config), R"({"temperature":null})");
  config.temperature = std::numeric_limits<double>::infinity();
  EXPECT_EQ(to_json(config), R"({"temperature":null})");
}

TEST(ActionSpec, StringsAreEscapedAndNonAsciiKeptAsUtf8) {
  // A hex escape in a C++ literal runs on as long as hex digits follow. The t after \xa9 ends it
  // here; a letter from a to f in that place would be taken into the escape.
  ActionSpec spec = ActionBuilder::create("a\"b\n", "/opt/\xc3\xa9t\xc3\xa9\\x");
  EXPECT_EQ(to_json(spec), "{\"name\":\"a\\\"b\\n\",\"script\":\"/opt/\xc3\xa9t\xc3\xa9\\\\x\"}");
}

}  // namespace
}  // namespace vexa_proc_sdk
