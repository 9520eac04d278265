// Large values: long arrays of objects (search hits) and of numbers (embeddings), read by the
// quick check with their elements kept, must give exactly what the exact reading and the tree
// give, and leave every fault to the exact reading.

#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/reader.hpp>
#include <openrpc/json/record.hpp>
#include "json_test_help.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace json = openrpc::json;

namespace {

// Past the number of elements from which a kept array reserves room for the rest of the text.
constexpr std::size_t kLarge = 2 * 1024 * 1024;

std::string hit(std::size_t i, std::string_view text = "passage") {
  return R"({"id":"doc-)" + std::to_string(i) + R"(","score":0.)" + std::to_string(i % 1000) +
         R"(,"text":")" + std::string(text) + R"("})";
}

// An array of hits of at least kLarge bytes, with `change` applied to each hit's text and
// `separator` between them.
std::string hits(const std::function<std::string(std::size_t)>& make,
                 std::string_view separator = ",") {
  std::string text = "[";
  for (std::size_t i = 0; text.size() < kLarge; ++i) {
    if (i > 0) text += separator;
    text += make(i);
  }
  return text + "]";
}

struct Outcome {
  bool read;
  std::vector<std::string_view> elements;
  std::size_t offset;
};

// The array checked by the quick check, then its elements found by walking its checked text.
Outcome quickly(std::string_view text) {
  json::QuickCheck check = json::QuickCheck::value(0, 0);
  if (check.run(text, true) != json::QuickCheck::Outcome::Done) return {false, {}, 0};
  const json::LazyValues array(nullptr, text.substr(0, check.end()));
  return {true, {array.begin(), array.end()}, check.end()};
}

TEST(LargeValues, ArraysKeepEveryElementAsTheTreeHasIt) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"plain", hits([](std::size_t i) { return hit(i); })},
      {"white space", hits([](std::size_t i) { return hit(i); }, " ,\n\t ")},
      {"brackets in strings",
       hits([](std::size_t i) { return hit(i, i % 101 ? "p" : R"(a },{ b } , {\"c\":1})"); })},
      {"nested", hits([](std::size_t i) {
         return R"({"id":"n)" + std::to_string(i) + R"(","m":{"a":[1,{"b":[]}],"c":{}}})";
       })},
      {"numbers inside", hits([](std::size_t i) {
         std::string values;
         for (int k = 0; k < 12000; ++k) {
           if (k > 0) values += ',';
           values.append(std::to_string(k)).append(".25");
         }
         return R"({"id":"v)" + std::to_string(i) + R"(","values":[)" + values + "]}";
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome read = quickly(c.text);
    ASSERT_TRUE(read.read);
    EXPECT_EQ(read.offset, c.text.size());
    const json::value tree = json::parse(c.text);
    ASSERT_EQ(read.elements.size(), tree.as_array().size());
    for (std::size_t i = 0; i < read.elements.size(); i += 97) {
      ASSERT_EQ(json::parse(read.elements[i]), tree.as_array()[i]) << i;
    }
    EXPECT_EQ(read.elements.back().data() + read.elements.back().size() + 1,
              c.text.data() + c.text.size());
  }
}

TEST(LargeValues, FaultsAreLeftToTheExactReading) {
  const std::string plain = hits([](std::size_t i) { return hit(i); });
  // A fault in each eighth of the text.
  for (std::size_t eighth = 0; eighth < 8; ++eighth) {
    const std::size_t at = plain.find("},{", plain.size() * eighth / 8 + 10);
    ASSERT_NE(at, std::string::npos);
    const std::string faults[] = {
        plain.substr(0, at + 1) + plain.substr(at + 2),           // no ','
        plain.substr(0, at + 1) + ",," + plain.substr(at + 2),    // an empty element
        plain.substr(0, at) + "\x01" + plain.substr(at),          // a control character
        plain.substr(0, at + 5) + "\xff" + plain.substr(at + 6),  // not UTF-8
        plain.substr(0, at + 2),                                  // cut off
        plain.substr(0, at + 1) + ",[" + std::string(130, '[') + plain.substr(at + 1),  // deep
    };
    for (const std::string& text : faults) {
      const Outcome read = quickly(text);
      EXPECT_FALSE(read.read) << "fault near " << at;
      EXPECT_TRUE(read.elements.empty());
      EXPECT_EQ(read.offset, 0u);
      // The record reading then describes the fault as the tree reader does.
      EXPECT_EQ(json_test::skip_outcome(text), json_test::tree_outcome(text));
      EXPECT_NE(json_test::skip_outcome(text), "accepted");
    }
  }
}

using json_test::Listing;

// A record with a large array, read as a response body is: each element a view into the body
// (or into a copy of the array, without the body's ownership).
TEST(LargeValues, ElementsAreViewsIntoTheBody) {
  const std::string array = hits([](std::size_t i) { return hit(i); });
  const auto body = openrpc::json::share_text(R"({"hits":)" + array + "}");
  for (bool owned : {true, false}) {
    json::Reader reader(*body);
    if (owned) reader.keep_alive(body);
    const auto listing = json::Codec<Listing>::read(reader);
    reader.expect_end();
    ASSERT_TRUE(listing.hits);
    const Outcome one = quickly(array);
    const std::vector<std::string_view> elements(listing.hits->begin(), listing.hits->end());
    ASSERT_EQ(elements, one.elements);
    // Owned: a view into the body; otherwise into a copy of the array.
    const bool in_body = listing.hits->text().data() >= body->data() &&
                         listing.hits->text().data() < body->data() + body->size();
    EXPECT_EQ(in_body, owned);
    EXPECT_EQ(listing.hits->front().text(), hit(0));
  }
}

// Long arrays of plain numbers, inside any value.
std::string numbers(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += (i % 3 ? "0." : "-0.") + std::to_string(100000000000 + i * 7919);
  }
  return text;
}

// Skipped as the tree reader reads it.
std::string skip_fault(const std::string& text) {
  const std::string outcome = json_test::skip_outcome(text);
  EXPECT_EQ(outcome, json_test::tree_outcome(text));
  return outcome;
}

TEST(LargeValues, NumberRuns) {
  const std::string values = numbers(kLarge / 15);
  const std::string head = R"({"embeddings":[{"values":[)";
  const std::string whole = head + values + "]}]}";
  EXPECT_EQ(skip_fault(whole), "accepted");
  // Numbers the run of plain numbers leaves to the loop, and the run ending early, before more
  // numbers.
  std::string odd = values;
  for (std::size_t at = 1000; at < odd.size(); at += odd.size() / 11) {
    at = odd.find(',', at);
    odd.insert(at + 1, "1e5, -0 ,12345678901234567890123,1E-400,\"s\",null,[1],{\"a\":1},");
  }
  EXPECT_EQ(skip_fault(head + odd + "]}]}"), "accepted");
  EXPECT_EQ(skip_fault(head + "1,2],\"more\":[" + values + "]}]}"), "accepted");
  // A run whose last number goes on to the very end of the text (a block of exactly its size,
  // so that reading past it shows under the address checks).
  const std::string cut = "[1," + std::string("0.") + std::string(kLarge, '5');
  const auto exact = std::make_unique<char[]>(cut.size());
  std::memcpy(exact.get(), cut.data(), cut.size());
  try {
    json::Reader reader(std::string_view(exact.get(), cut.size()));
    reader.skip_value();
    ADD_FAILURE() << "accepted";
  } catch (const json::JsonError& e) {
    EXPECT_EQ(e.message(), "EOF while parsing a list");
  }
  // A fault in each part of the run is found where it is.
  for (std::size_t eighth = 0; eighth < 8; ++eighth) {
    const std::size_t at = whole.find(',', head.size() + values.size() * eighth / 8 + 5);
    const std::string column = std::to_string(at + 2);
    struct Fault {
      std::string text;
      std::string message;
    };
    const Fault faults[] = {
        {whole.substr(0, at + 1) + "," + whole.substr(at + 1),
         "expected value at line 1 column " + column},
        {whole.substr(0, at + 1) + "01," + whole.substr(at + 1),
         "invalid number at line 1 column " + std::to_string(at + 3)},
        {whole.substr(0, at + 1) + "x," + whole.substr(at + 1),
         "expected value at line 1 column " + column},
        {whole.substr(0, at + 1) + "1e400," + whole.substr(at + 1),
         "number out of range at line 1 column " + std::to_string(at + 6)},
        {whole.substr(0, at + 1),
         "EOF while parsing a value at line 1 column " + std::to_string(at + 1)},
    };
    for (const Fault& f : faults) EXPECT_EQ(skip_fault(f.text), f.message) << "at " << at;
  }
}

// The walks over checked text find the end of a long array or object wherever it ends (inside
// brackets opened long before, after strings that hold brackets).
TEST(LargeValues, LongValuesAreWalkedToTheirEnd) {
  const std::string run = numbers(kLarge / 15);
  // `run` with `inside` put in at eleven places.
  const auto sprinkled = [&](std::string_view inside) {
    std::string text = run;
    for (std::size_t at = 1000; at < text.size(); at += text.size() / 11) {
      at = text.find(',', at);
      text.insert(at + 1, std::string(inside) + ",");
    }
    return text;
  };
  struct Case {
    const char* name;
    std::string a;  // the first member's text
    std::string b;  // the second's
  };
  std::vector<Case> cases = {
      {"numbers", "[" + run + "]", "7"},
      {"nested", "[1,[" + run + "],[[2]]," + run + "]", "[" + run + "]"},
      {"empty containers", "[" + sprinkled("[],{},[[]]") + "]", "{}"},
      {"strings with brackets", "[" + sprinkled(R"("]\"[","}{")") + "]", R"("]")"},
      {"objects", "[" + sprinkled(R"({"k":[1,{"l":"]"}]})") + "]", "null"},
      {"a short one first", "[1,2]", "[" + run + "]"},
  };
  // Ending in each part of the text.
  for (std::size_t eighth = 1; eighth < 8; ++eighth) {
    const std::string head = run.substr(0, run.find(',', run.size() * eighth / 8));
    cases.push_back(
        {"ending in a later part", "[" + head + "]", "[" + run.substr(head.size() + 1) + "]"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = R"({"a":)" + c.a + R"(,"b":)" + c.b + "}";
    ASSERT_EQ(json_test::skip_outcome(text), "accepted");
    EXPECT_EQ(json::checked::member(text, "a"), c.a);
    EXPECT_EQ(json::checked::member(text, "b"), c.b);
    // The last of a key given twice.
    EXPECT_EQ(json::checked::member(text.substr(0, text.size() - 1) + R"(,"a":0})", "a"), "0");
    const std::string both = "[" + c.a + "," + c.b + "]";
    const auto first = json::checked::first_elements(both, 3);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (std::vector<std::string_view>{c.a, c.b}));
  }
}

}  // namespace
