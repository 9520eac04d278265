// Lookups over checked text given the container ends that a whole-text check noted: they step
// over a noted container in one lookup, and find exactly what a walk finds.

#include <openrpc/json/checked.hpp>
#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>
#include <openrpc/transport/json_rpc.hpp>
#include "../src/json/walk.hpp"
#include "json_test_help.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace json = openrpc::json;
namespace checked = openrpc::json::checked;

namespace {

using json_test::Listing;

// A JSON array of numbers of at least `bytes` bytes, long enough for the check to note it.
std::string long_array(std::size_t bytes = 2 * json::QuickCheck::kLongContainer) {
  std::string text = "[0.125";
  for (int i = 1; text.size() < bytes; ++i) text += "," + std::to_string(i % 997) + ".5";
  return text + "]";
}

// The same with strings that hold brackets and quotes, which a walk must not count.
std::string long_strings() {
  std::string text = R"(["]")";
  while (text.size() < 2 * json::QuickCheck::kLongContainer) text += R"(,"[{\"}","}]")";
  return text + "]";
}

// What every lookup finds in `text`, given `noted`: the members of its top-level object (each
// key's last one) or the elements of its top-level array, then the same one level down.
std::vector<std::string> lookups(std::string_view text, checked::Noted noted) {
  std::vector<std::string> found;
  const auto record = [&](std::string_view what, std::optional<std::string_view> v) {
    found.push_back(std::string(what) + "=" + (v ? std::string(*v) : "none"));
  };
  const auto look_into = [&](std::string_view value) {
    for (const char* key : {"a", "b", "values", "x"}) {
      record(key, checked::member(value, key, noted));
    }
    checked::for_each_member(
        value, [&](std::string_view key, std::string_view member) { record(key, member); }, noted);
    if (const auto elements = checked::first_elements(value, 3, noted)) {
      for (const std::string_view e : *elements) record("element", e);
    }
  };
  look_into(text);
  checked::for_each_member(
      text, [&](std::string_view, std::string_view member) { look_into(member); }, noted);
  if (const auto elements = checked::first_elements(text, 3, noted)) {
    for (const std::string_view e : *elements) look_into(e);
  }
  return found;
}

struct Case {
  const char* name;
  std::string text;
};

std::vector<Case> cases() {
  const std::string numbers = long_array();
  const std::string strings = long_strings();
  return {
      {"a member given twice, the first long", R"({"values":)" + numbers + R"(,"values":[1,2]})"},
      {"a member given twice, the last long", R"({"values":[1,2],"x":0,"values":)" + numbers + "}"},
      {"an array whose first element is long",
       R"([{"values":)" + numbers + R"(,"x":"y"},{"values":[3]},7])"},
      {"a nested long container",
       R"({"a":{"b":[1,)" + numbers + R"(,{"c":)" + strings + R"(}]},"x":true})"},
      {"long containers side by side", "[" + numbers + "," + strings + "," + numbers + "]"},
      {"strings with brackets", R"({"a":)" + strings + R"(,"b":"]}","x":null})"},
      {"long in white space",
       " { \"a\" : [ " + numbers + " , { \"b\" : " + strings + " } ] , \"x\" : 1 } "},
      {"nothing long", R"({"a":[1,{"b":2}],"x":[]})"},
  };
}

TEST(NotedEnds, LookupsFindWhatAWalkFinds) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const json::CheckedText check = json::check_text(c.text);
    ASSERT_TRUE(check.sound);
    if (c.text.size() > json::QuickCheck::kLongContainer) {
      EXPECT_FALSE(check.long_containers.empty());
    }
    const std::size_t from = c.text.find_first_not_of(' ');
    const std::string_view value =
        std::string_view(c.text).substr(from, c.text.find_last_not_of(' ') + 1 - from);
    const checked::Noted noted{&check, c.text.data()};
    EXPECT_EQ(lookups(value, noted), lookups(value, {}));
    // With only the innermost noted, as when the check has noted as many as it notes (it notes
    // a container as it closes, so the inner ones first): the outer ones are walked, stepping
    // over those inside them.
    json::CheckedText inner = check;
    std::erase_if(inner.long_containers, [&](const json::CheckedText::Span& outer) {
      return std::any_of(check.long_containers.begin(), check.long_containers.end(),
                         [&](const json::CheckedText::Span& s) {
                           return s.start > outer.start && s.end <= outer.end;
                         });
    });
    EXPECT_EQ(lookups(value, {&inner, c.text.data()}), lookups(value, {}));
  }
}

// The ends are taken from the spans, not walked to: a span that (falsely, for the sake of the
// test) ends a container later than its bracket does shows in what is found.
TEST(NotedEnds, NotedContainersAreSteppedOverInOneLookup) {
  const std::string numbers = long_array();
  struct Step {
    const char* name;
    std::string text;
    std::string container;  // the container the span is for, found from the text's start
    std::string noted_end;  // the span ends just past the first of this after the container
    const char* key;
    std::optional<std::string> member;
  };
  const std::vector<Step> steps = {
      {"a member's value", R"({"a":)" + numbers + R"(,"b":7,"c":8})", numbers, R"("b":7)", "a",
       numbers + R"(,"b":7)"},
      {"the member after it is passed over", R"({"a":)" + numbers + R"(,"b":7,"c":8})", numbers,
       R"("b":7)", "b", std::nullopt},
      {"the last of a key given twice", R"({"a":)" + numbers + R"(,"a":7,"c":8})", numbers,
       R"("a":7)", "a", numbers + R"(,"a":7)"},
      // The span passes over the outer array's closing bracket, which the walk then never meets.
      {"inside an outer container that is walked", R"({"a":[1,)" + numbers + R"(],"b":[2],"c":8})",
       numbers, R"("b":[2)", "a", "[1," + numbers + R"(],"b":[2])"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const std::size_t start = s.text.find(s.container);
    const std::size_t end =
        s.text.find(s.noted_end, start + s.container.size()) + s.noted_end.size();
    json::CheckedText check;
    check.sound = true;
    check.long_containers = {{start, end}};
    const checked::Noted noted{&check, s.text.data()};
    const auto found = checked::member(s.text, s.key, noted);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, s.member);
  }
}

// Values kept from a body decoded with its ownership share what its check noted; values built
// by hand, or copied from a borrowed text, have nothing noted and are walked.
TEST(NotedEnds, ValuesKeptFromACheckedBodyShareTheCheck) {
  const std::string numbers = long_array();
  const auto body = openrpc::json::share_text(
      R"({"jsonrpc":"2.0","id":1,"result":{"hits":[{"values":)" + numbers +
      R"(,"values":[5,6]},{"values":[1]}],"info":{"values":)" + numbers + R"(,"x":2}}})");
  const Listing shared = openrpc::parse_rpc_response<Listing>(body);
  ASSERT_TRUE(shared.hits && shared.info);
  ASSERT_TRUE(shared.hits->check() && shared.info->check());
  EXPECT_FALSE(shared.hits->check()->long_containers.empty());
  EXPECT_EQ(shared.hits->front().check(), shared.hits->check());
  EXPECT_EQ(shared.hits->front().noted().base, body->data());
  EXPECT_EQ(shared.hits->front().member("values"), "[5,6]");
  EXPECT_EQ(shared.info->member("x"), "2");
  const std::vector<std::string_view> hits(shared.hits->begin(), shared.hits->end());
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[1], R"({"values":[1]})");

  // The same answer read from a borrowed text, and by hand.
  const Listing copied = openrpc::parse_rpc_response<Listing>(std::string_view(*body));
  ASSERT_TRUE(copied.hits && copied.info);
  EXPECT_FALSE(copied.hits->check());
  EXPECT_FALSE(copied.info->check());
  EXPECT_EQ(copied.info->noted().checked, nullptr);
  EXPECT_EQ(copied.hits->front().member("values"), "[5,6]");
  EXPECT_EQ(copied.info->member("x"), "2");
  EXPECT_EQ(std::vector<std::string_view>(copied.hits->begin(), copied.hits->end()), hits);

  const json::LazyValues by_hand(std::vector<json::value>{json::parse(hits[0]), json::parse("3")});
  EXPECT_FALSE(by_hand.check());
  EXPECT_EQ(by_hand.front().member("values"), "[5,6]");
  const json::LazyValue one(json::parse(R"({"values":[1],"values":[2]})"));
  EXPECT_FALSE(one.check());
  EXPECT_EQ(one.member("values"), "[2]");
}

// A reader keeps the check with its values only where the owner holds the very text it reads,
// from which the noted places count.
TEST(NotedEnds, AReaderKeepsTheCheckOnlyForItsOwnersText) {
  const std::string numbers = long_array();
  const auto body = openrpc::json::share_text(R"({"hits":)" + numbers + "}");
  const auto check = std::make_shared<const json::CheckedText>(json::check_text(*body));
  ASSERT_TRUE(check->sound);

  json::Reader own(*body);
  own.keep_alive(body);
  own.trust(check);
  EXPECT_EQ(own.check_to_keep(), check);
  const Listing listing = json::Codec<Listing>::read(own);
  own.expect_end();
  ASSERT_TRUE(listing.hits);
  EXPECT_EQ(listing.hits->check(), check);
  EXPECT_EQ(listing.hits->text(), numbers);

  const std::string copy(*body);
  json::Reader other(copy);
  other.keep_alive(body);
  other.trust(check);
  EXPECT_EQ(other.check_to_keep(), nullptr);

  // An unsound check is not trusted, and so not kept.
  const auto unsound = std::make_shared<const json::CheckedText>();
  json::Reader untrusting(*body);
  untrusting.keep_alive(body);
  untrusting.trust(unsound);
  EXPECT_EQ(untrusting.check_to_keep(), nullptr);
  // A borrowed check is trusted but not kept.
  json::Reader borrowing(*body);
  borrowing.keep_alive(body);
  borrowing.trust(*check);
  EXPECT_EQ(borrowing.check_to_keep(), nullptr);
}

}  // namespace
