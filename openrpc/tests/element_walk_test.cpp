#include <openrpc/json/element_walk.hpp>
#include <openrpc/json/reader.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using openrpc::json::checked::ElementMembers;
using openrpc::json::checked::ElementWalk;

// Each element's two members as "text|number", "-" for the absent text.
std::vector<std::string> walked(const std::string& list, std::string text_key,
                                std::string number_key) {
  openrpc::json::parse(list);  // the walk takes checked text only
  ElementWalk walk(list, std::move(text_key), std::move(number_key), "-");
  std::vector<std::string> out;
  ElementMembers element;
  while (walk.next(element))
    out.push_back(std::string(element.text) + "|" + std::string(element.number));
  return out;
}

struct WalkCase {
  const char* name;
  std::string list;
  std::string text_key;
  std::string number_key;
  std::vector<std::string> members;
};

// The keys are told by one load of eight bytes up to seven characters, byte by byte beyond; a
// key near the end of the text is told byte by byte too. Either way a key counts by its
// characters, escapes undone, and its last member counts.
TEST(ElementWalkTest, HandsOverTheTwoMembersOfEachElement) {
  const WalkCase cases[] = {
      {"short keys",
       R"([{"id":"a","score":0.5},{"score":1,"id":"b"}])",
       "id",
       "score",
       {"a|0.5", "b|1"}},
      {"seven and eight characters",
       R"([{"abcdefg":"x","abcdefgh":-2e3}])",
       "abcdefg",
       "abcdefgh",
       {"x|-2e3"}},
      {"nine characters and a prefix of them",
       R"([{"abcdefghi":"long","abcdefgh":"short","abcdefghij":7}])",
       "abcdefghi",
       "abcdefghij",
       {"long|7"}},
      {"keys that start like the wanted ones",
       R"([{"idx":"no","id2":"no","scores":1}])",
       "id",
       "score",
       {"-|"}},
      {"escaped keys and text",
       R"([{"\u0069d":"a\"b","sc\u006fre":3}])",
       "id",
       "score",
       {"a\"b|3"}},
      {"the last member of a key counts",
       R"([{"id":"a","id":5,"score":1,"score":"x"}])",
       "id",
       "score",
       {"-|"}},
      {"non-objects and empty objects",
       R"([1,"s",[{"id":"in"}],null,{}])",
       "id",
       "score",
       {"-|", "-|", "-|", "-|", "-|"}},
      {"white space everywhere",
       "[ { \"id\" : \"a\" , \"score\" : 2 } , {\"id\":\"b\"} ]",
       "id",
       "score",
       {"a|2", "b|"}},
      {"keys near the very end of the text", R"([{"x":1,"t":"z","n":4}])", "t", "n", {"z|4"}},
      {"an empty list", "[ ]", "id", "score", {}},
  };
  for (const WalkCase& c : cases) {
    EXPECT_EQ(walked(c.list, c.text_key, c.number_key), c.members) << c.name;
  }
}

}  // namespace
