// The JSON reader and writer on any bytes. Properties:
// - reading a tree (parse) and checking-and-skipping (skip_value) agree: both accept, or both
//   fail with the same fault, and a fault's position lies inside the text;
// - an accepted text written compactly reads back as the same value (same kinds, doubles bit
//   for bit, keys in the same order), and writing that value again gives the same bytes;
// - one prefix of the input, chosen by its last byte, passes the same checks from a block of
//   exactly its size, so a read past the end of a text shows as a heap overflow;
// - the first eight bytes taken as a finite double keep their bits when written and read back;
// - in an accepted text, the walks that reports use find what the tree holds: each member of an
//   object and each element of an array, a few levels down.
// Accepting every y_ file and rejecting every n_ file of JSONTestSuite is the reader's own test
// (openrpc/tests/json_reader_test.cpp); the suite serves here as seeds.

#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>
#include "fuzz_check.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = openrpc::json;
using vexa_fuzz::ExactCopy;

std::uint64_t bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Equal kinds and contents; doubles compared by their bits, objects in their order.
bool same(const boost::json::value& a, const boost::json::value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case boost::json::kind::null:
      return true;
    case boost::json::kind::bool_:
      return a.get_bool() == b.get_bool();
    case boost::json::kind::int64:
      return a.get_int64() == b.get_int64();
    case boost::json::kind::uint64:
      return a.get_uint64() == b.get_uint64();
    case boost::json::kind::double_:
      return bits(a.get_double()) == bits(b.get_double());
    case boost::json::kind::string:
      return a.get_string() == b.get_string();
    case boost::json::kind::array: {
      const auto& x = a.get_array();
      const auto& y = b.get_array();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!same(x[i], y[i])) return false;
      }
      return true;
    }
    case boost::json::kind::object: {
      const auto& x = a.get_object();
      const auto& y = b.get_object();
      if (x.size() != y.size()) return false;
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
        if (i->key() != j->key() || !same(i->value(), j->value())) return false;
      }
      return true;
    }
  }
  return false;
}

// The fault text of reading `text` one way, or none when it was accepted.
template <class Read>
std::optional<std::string> fault_of(std::string_view text, Read read) {
  try {
    read();
    return std::nullopt;
  } catch (const json::JsonError& e) {
    vexa_fuzz::check_fault_position(e, text);
    return std::string(e.what());
  }
}

// Trims JSON's white space from both ends.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

void check_walks(std::string_view text, const json::value& tree, int depth) {
  if (depth > 4) return;
  if (tree.is_object()) {
    for (const auto& [key, value] : tree.get_object()) {
      const std::optional<std::string_view> found = json::checked::member(text, key);
      FUZZ_CHECK(found, "no member " + std::string(key));
      FUZZ_CHECK(same(json::parse(*found), value), std::string(*found));
      check_walks(*found, value, depth + 1);
    }
  } else if (tree.is_array()) {
    const boost::json::array& array = tree.get_array();
    const auto first = json::checked::first_elements(text, array.size());
    FUZZ_CHECK(first && first->size() == array.size(), "element count");
    for (std::size_t i = 0; i < array.size(); ++i) {
      FUZZ_CHECK(same(json::parse((*first)[i]), array[i]), std::string((*first)[i]));
      check_walks((*first)[i], array[i], depth + 1);
    }
  }
}

// The whole-text quick check accepts only what the exact reading accepts, comes to the same
// verdict and the same noted containers when the text arrives in pieces (of sizes its own bytes
// choose), and a reader that trusts it skips the text as the exact reading does.
void check_whole_text(std::string_view text, bool accepted) {
  const json::CheckedText whole = json::check_text(text);
  FUZZ_CHECK(!whole.sound || accepted, "the quick check accepted what the reader refuses");
  json::QuickCheck check = json::QuickCheck::whole_text();
  std::size_t end = 0;
  while (end < text.size()) {
    end += 1 + static_cast<unsigned char>(text[end]) % 13;
    if (check.run(text.substr(0, std::min(end, text.size())), false) ==
        json::QuickCheck::Outcome::GaveUp) {
      break;
    }
  }
  check.run(text, true);
  const json::CheckedText pieces = std::move(check).result();
  FUZZ_CHECK(pieces.sound == whole.sound, "pieces and the whole text differ");
  FUZZ_CHECK(pieces.long_containers.size() == whole.long_containers.size(), "noted differ");
  for (std::size_t k = 0; k < whole.long_containers.size(); ++k) {
    FUZZ_CHECK(pieces.long_containers[k].start == whole.long_containers[k].start &&
                   pieces.long_containers[k].end == whole.long_containers[k].end,
               "noted differ");
  }
  if (!whole.sound) return;
  json::Reader trusting(text);
  trusting.trust(whole);
  trusting.skip_value();
  FUZZ_CHECK(trusting.peek() == -1, "a trusting reader stopped early");
}

void check_text(std::string_view text) {
  std::optional<json::value> tree;
  const auto read_fault = fault_of(text, [&] { tree = json::parse(text); });
  const auto skip_fault = fault_of(text, [&] {
    json::Reader r(text);
    r.skip_value();
    r.expect_end();
  });
  FUZZ_CHECK(read_fault == skip_fault, read_fault.value_or("parse accepted") + " / " +
                                           skip_fault.value_or("skip_value accepted"));
  check_whole_text(text, !read_fault);
  if (!tree) return;
  check_walks(trimmed(text), *tree, 0);

  const std::string written = json::to_string(*tree);
  // The written text is read back from a block of its own exact size too.
  const ExactCopy copy(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
  json::value again;
  try {
    again = json::parse(copy.view());
  } catch (const json::JsonError& e) {
    FUZZ_CHECK(false, written + ": " + e.what());
  }
  FUZZ_CHECK(same(*tree, again), written);
  FUZZ_CHECK(json::to_string(again) == written, written);
}

void check_double(const std::uint8_t* data) {
  double d;
  std::memcpy(&d, data, sizeof d);
  if (!std::isfinite(d)) return;
  std::string text;
  json::write_double(text, d);
  json::value v;
  try {
    v = json::parse(text);
  } catch (const json::JsonError& e) {
    FUZZ_CHECK(false, text + ": " + e.what());
  }
  FUZZ_CHECK(v.is_double() && bits(v.get_double()) == bits(d), text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ExactCopy whole(data, size);
  check_text(whole.view());
  if (size > 0) {
    const std::size_t cut = size * data[size - 1] / 256;
    const ExactCopy prefix(data, cut);
    check_text(prefix.view());
  }
  if (size >= sizeof(double)) check_double(data);
  return 0;
}
