// Large arrays are checked in pieces on the worker pool's threads. Whatever the text, the pieces
// must give exactly what checking it in one piece gives, or give up.

#include "json/lazy_value.hpp"
#include "json/reader.hpp"
#include "json/record.hpp"
#include "json_test_help.hpp"
#include "util/worker_pool.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace json = openrpc::json;

namespace {

class Pieces : public ::testing::Test {
 protected:
  // The process's pool, which the reader uses: with at least two threads, so that the pieces
  // are really read apart where the machine has more than one processor.
  void SetUp() override { openrpc::WorkerPool::shared().prepare(); }
};

// Past the size from which a text is cut into pieces.
constexpr std::size_t kLarge = openrpc::WorkerPool::kWorthFrom + 2 * 1024 * 1024;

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

std::vector<std::string_view> flat(const json::ElementTexts& elements) {
  std::vector<std::string_view> all = elements.first;
  for (const auto& piece : elements.more) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

struct Outcome {
  bool read;
  std::vector<std::string_view> elements;
  std::size_t offset;
};

Outcome in_pieces(std::string_view text) {
  json::Reader reader(text);
  json::ElementTexts elements;
  const bool read = reader.skip_elements_in_pieces(elements);
  return {read, flat(elements), reader.offset()};
}

Outcome in_one_piece(std::string_view text) {
  json::Reader reader(text);
  std::vector<std::string_view> elements;
  const bool read = reader.skip_plain_elements(elements);
  return {read, elements, reader.offset()};
}

TEST_F(Pieces, ArraysReadAsInOnePiece) {
  struct Case {
    const char* name;
    std::string text;
    bool cut;  // the pieces are expected to be read (on a machine with two processors or more)
  };
  const Case cases[] = {
      {"plain", hits([](std::size_t i) { return hit(i); }), true},
      {"white space", hits([](std::size_t i) { return hit(i); }, " ,\n\t "), true},
      // What the cuts look for, inside strings: a wrong guess, or one that happens to be right.
      {"separators in strings",
       hits([](std::size_t i) { return hit(i, i % 101 ? "p" : R"(a },{ b } , {\"c\":1})"); }),
       false},
      {"nested", hits([](std::size_t i) {
         return R"({"id":"n)" + std::to_string(i) + R"(","m":{"a":[1,{"b":[]}],"c":{}}})";
       }),
       true},
      // Long runs of numbers inside the elements, which are not cut again inside a piece.
      {"numbers inside", hits([](std::size_t i) {
         std::string values;
         for (int k = 0; k < 12000; ++k) {
           if (k > 0) values += ',';
           values.append(std::to_string(k)).append(".25");
         }
         return R"({"id":"v)" + std::to_string(i) + R"(","values":[)" + values + "]}";
       }),
       true},
      // The array ends early; objects follow in another member.
      {"ends early",
       R"({"hits":[)" + hit(1) + "," + hit(2) + R"(],"more":)" +
           hits([](std::size_t i) { return hit(i); }) + "}",
       false},
  };
  for (const Case& c : cases) {
    std::string_view text = c.text;
    if (text.front() == '{') text.remove_prefix(text.find('['));  // at the array
    const Outcome one = in_one_piece(text);
    ASSERT_TRUE(one.read) << c.name;
    const Outcome pieces = in_pieces(text);
    if (c.cut && openrpc::WorkerPool::shared().size() > 1) {
      EXPECT_TRUE(pieces.read) << c.name;
    }
    if (!pieces.read) continue;
    EXPECT_EQ(pieces.offset, one.offset) << c.name;
    ASSERT_EQ(pieces.elements.size(), one.elements.size()) << c.name;
    for (std::size_t i = 0; i < one.elements.size(); ++i) {
      ASSERT_EQ(pieces.elements[i], one.elements[i]) << c.name << " element " << i;
      ASSERT_EQ(pieces.elements[i].data(), one.elements[i].data()) << c.name << " element " << i;
    }
  }
}

TEST_F(Pieces, FaultsAreLeftToTheExactReading) {
  const std::string plain = hits([](std::size_t i) { return hit(i); });
  // A fault in each eighth of the text, where the pieces begin and between.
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
      EXPECT_FALSE(in_one_piece(text).read);
      const Outcome pieces = in_pieces(text);
      EXPECT_FALSE(pieces.read) << "fault near " << at;
      EXPECT_TRUE(pieces.elements.empty());
      EXPECT_EQ(pieces.offset, 0u);
    }
  }
}

using json_test::Listing;

// A record with a large array, read as a response body is: the array in pieces, each element a
// view into the body (or into a copy of the array, without the body's ownership).
TEST_F(Pieces, ElementsOfEveryPieceAreThere) {
  const std::string array = hits([](std::size_t i) { return hit(i); });
  const auto body = std::make_shared<const std::string>(R"({"hits":)" + array + "}");
  for (bool owned : {true, false}) {
    json::Reader reader(*body);
    if (owned) reader.keep_alive(body);
    const auto listing = json::Codec<Listing>::read(reader);
    reader.expect_end();
    ASSERT_TRUE(listing.hits);
    const Outcome one = in_one_piece(array);
    ASSERT_EQ(listing.hits->size(), one.elements.size());
    for (std::size_t i = 0; i < one.elements.size(); ++i) {
      ASSERT_EQ(listing.hits->text(i), one.elements[i]) << i;
      // Owned: a view into the body; otherwise into a copy of the array.
      const bool in_body = listing.hits->text(i).data() >= body->data() &&
                           listing.hits->text(i).data() < body->data() + body->size();
      ASSERT_EQ(in_body, owned) << i;
    }
    EXPECT_EQ(listing.hits->front().text(), hit(0));
    EXPECT_EQ((*listing.hits)[one.elements.size() - 1].text(), one.elements.back());
  }
}

TEST(LazyValues, ElementsInSeveralPieces) {
  const auto owner = std::make_shared<const std::string>(R"(1 "b" [3] {"d":4} 5)");
  const std::string_view t = *owner;
  json::ElementTexts elements;
  elements.first = {t.substr(0, 1)};
  elements.more = {{t.substr(2, 3), t.substr(6, 3)}, {}, {t.substr(10, 7)}, {t.substr(18, 1)}};
  const json::LazyValues values(owner, std::move(elements));
  ASSERT_EQ(values.size(), 5u);
  const std::vector<std::string_view> expected = {"1", R"("b")", "[3]", R"({"d":4})", "5"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(values.text(i), expected[i]) << i;
  // Every range, within a piece, across pieces (the empty one between them included) and empty.
  for (std::size_t from = 0; from <= expected.size(); ++from) {
    for (std::size_t to = from; to <= expected.size(); ++to) {
      std::vector<std::string_view> walked;
      values.for_each_text(from, to, [&](std::string_view text) { walked.push_back(text); });
      EXPECT_EQ(walked,
                std::vector<std::string_view>(expected.begin() + from, expected.begin() + to))
          << from << ".." << to;
    }
  }
  EXPECT_EQ(values.to_values(),
            (std::vector<json::value>{1, "b", json::parse("[3]"), json::parse(R"({"d":4})"), 5}));
  EXPECT_FALSE(values.empty());
  EXPECT_TRUE(json::LazyValues(owner, json::ElementTexts{}).empty());
}

// Long arrays of numbers are checked in pieces too, inside any value.
std::string numbers(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += (i % 3 ? "0." : "-0.") + std::to_string(100000000000 + i * 7919);
  }
  return text;
}

// Skipped (in pieces) as the tree reader, which reads in one piece, reads it.
std::string skip_fault(const std::string& text) {
  const std::string outcome = json_test::skip_outcome(text);
  EXPECT_EQ(outcome, json_test::tree_outcome(text));
  return outcome;
}

TEST_F(Pieces, NumberRuns) {
  const std::string values = numbers(kLarge / 15);
  const std::string head = R"({"embeddings":[{"values":[)";
  const std::string whole = head + values + "]}]}";
  EXPECT_EQ(skip_fault(whole), "accepted");
  // Numbers the pieces leave to the loop, and the run ending early, before more numbers.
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

// The end of a long array or object is looked for in pieces too. Wherever it ends (in which
// piece, inside brackets opened in another, after strings that hold brackets), the members are
// those of one walk.
TEST_F(Pieces, LongValuesAreWalkedInPieces) {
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
      {"nested across pieces", "[1,[" + run + "],[[2]]," + run + "]", "[" + run + "]"},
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
