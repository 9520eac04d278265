// The quick check fed in planned reads, and the ranked lines of the fast walk, on any text.
// Input: a plan, then the text. The plan may stretch one byte of the text into a long run (so
// that a body passes 16 KiB and a number 64 KiB), and chooses where the reads end: anywhere, or
// just after a backslash, inside a \u escape, inside a UTF-8 sequence, inside a number, 64 KiB
// into a long number. Properties:
// - the check fed read by read (each read's text in a block of exactly its size, so that a look
//   past the bytes so far shows as a heap overflow) comes to the verdict and the noted ends of
//   a check of the whole text at once;
// - what it finds sound the exact reading accepts, and each noted end is where the exact
//   reading of the container from its start ends;
// - in a text the exact reading accepts, the ranked lines written from the fast walk over each
//   list of its first levels (the whole text, the "hits" of its "result", ...) are those written
//   from the exact reading's tree, each score from its double with four decimals.

#include <openrpc/json/checked.hpp>
#include <openrpc/json/quick_check.hpp>
#include <openrpc/json/reader.hpp>
#include "../vexa_embedder/src/cli/commands/number_format.hpp"
#include "../vexa_embedder/src/cli/commands/views.hpp"
#include "fuzz_check.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace json = openrpc::json;
using vexa_fuzz::ExactCopy;

constexpr std::size_t kPlanBytes = 6;
constexpr std::size_t kMostReads = 48;

// The first place at or after `from` where `is` holds, or npos.
template <class Is>
std::size_t find_from(std::string_view text, std::size_t from, Is is) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (is(static_cast<unsigned char>(text[i]), i)) return i;
  }
  return std::string_view::npos;
}

// Where the read after one that ended at `at` ends, as the plan byte `step` chooses.
std::size_t next_end(std::string_view text, std::size_t at, std::uint8_t step) {
  const unsigned v = step & 31u;
  const auto after = [&](std::size_t found, std::size_t offset) {
    return found == std::string_view::npos ? text.size() : found + offset;
  };
  switch (step >> 5) {
    case 0:
      return at + 1 + v * 37;
    case 1:  // just after a backslash
      return after(find_from(text, at, [](unsigned char c, std::size_t) { return c == '\\'; }), 1);
    case 2:  // inside a \u escape, after its 'u' and 0 to 3 of its digits
      return after(find_from(text, at,
                             [&](unsigned char c, std::size_t i) {
                               return c == '\\' && i + 1 < text.size() && text[i + 1] == 'u';
                             }),
                   2 + v % 4);
    case 3:  // inside a UTF-8 sequence, after its first 1 to 3 bytes
      return after(find_from(text, at, [](unsigned char c, std::size_t) { return c >= 0xC0; }),
                   1 + v % 3);
    case 4:  // inside a number, after 1 to 32 of its bytes
      return after(
          find_from(text, at, [](unsigned char c, std::size_t) { return c >= '0' && c <= '9'; }),
          1 + v);
    case 5:  // 64 KiB into a long number, give or take a byte
      return after(
          find_from(text, at, [](unsigned char c, std::size_t) { return c >= '0' && c <= '9'; }),
          64 * 1024 - 1 + v % 3);
    case 6:
      return at + 1 + v;
    default:
      return at + 4096 * (v + 1);
  }
}

bool same_noted(const json::CheckedText& a, const json::CheckedText& b) {
  if (a.long_containers.size() != b.long_containers.size()) return false;
  for (std::size_t k = 0; k < a.long_containers.size(); ++k) {
    if (a.long_containers[k].start != b.long_containers[k].start ||
        a.long_containers[k].end != b.long_containers[k].end) {
      return false;
    }
  }
  return true;
}

// The check fed the reads that the plan chooses, each read's text in a block of its own size.
json::CheckedText in_planned_reads(std::string_view text, std::string_view plan) {
  json::QuickCheck check = json::QuickCheck::whole_text();
  std::size_t end = 0;
  for (const char step : plan) {
    const std::size_t next = next_end(text, end, static_cast<std::uint8_t>(step));
    if (next <= end || next >= text.size()) continue;
    end = next;
    const ExactCopy read(reinterpret_cast<const std::uint8_t*>(text.data()), end);
    if (check.run(read.view(), false) == json::QuickCheck::Outcome::GaveUp) break;
  }
  const ExactCopy whole(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  check.run(whole.view(), true);
  return std::move(check).result();
}

// The ranked lines of a list as its exact tree gives them: "id" when a string, else "?"; the
// score, when a number, from its double; else 0.
std::string ranked_from_tree(const boost::json::array& list) {
  std::string out;
  std::size_t rank = 0;
  for (const boost::json::value& element : list) {
    const std::string number = std::to_string(++rank);
    if (number.size() < 2) out += ' ';
    out += number;
    out += ". ";
    const boost::json::object* object = element.if_object();
    const boost::json::value* id = object ? object->if_contains("id") : nullptr;
    const boost::json::value* score = object ? object->if_contains("score") : nullptr;
    out += id && id->is_string() ? std::string_view(id->get_string()) : std::string_view("?");
    out += " (score: ";
    vexa_cli::number_format::append_fixed(
        out, score && score->is_number() ? score->to_number<double>() : 0.0, 4);
    out += ")\n";
  }
  return out;
}

// The same lines from the fast walk over the list's checked text.
std::string ranked_from_walk(std::string_view list) {
  std::string out;
  vexa_cli::number_format::RankText rank(1);
  vexa_cli::views::RankedHits hits(list);
  vexa_cli::views::RankedHit hit;
  while (hits.next(hit)) {
    std::string line(hit.id.size() + vexa_cli::number_format::kRankedLineExtra, '\0');
    char* const end =
        vexa_cli::number_format::write_ranked_line(line.data(), rank, hit.id, hit.score);
    out.append(line.data(), end);
    rank.next();
  }
  return out;
}

// Every list among the first levels of a value (the whole text, the "hits" of its "result", ...)
// gives the same lines both ways.
void check_ranked(std::string_view text, const boost::json::value& tree, int depth) {
  if (depth > 3) return;
  if (tree.is_array()) {
    const boost::json::array& array = tree.get_array();
    const std::string walked = ranked_from_walk(text);
    const std::string exact = ranked_from_tree(array);
    FUZZ_CHECK(walked == exact, walked + " / " + exact);
    const auto elements = json::checked::first_elements(text, array.size());
    for (std::size_t i = 0; i < array.size(); ++i)
      check_ranked((*elements)[i], array[i], depth + 1);
  } else if (tree.is_object()) {
    for (const auto& [key, value] : tree.get_object()) {
      check_ranked(*json::checked::member(text, key), value, depth + 1);
    }
  }
}

// Trims JSON's white space from both ends.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n\r") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kPlanBytes) return 0;
  // The plan: whether and where to stretch a byte, how far, and how many reads.
  std::string text(reinterpret_cast<const char*>(data + kPlanBytes), size - kPlanBytes);
  const std::size_t reads = std::min<std::size_t>(data[5] % (kMostReads + 1), text.size());
  const std::string steps = text.substr(0, reads);
  std::string body = text.substr(reads);
  if ((data[0] & 1) && !body.empty()) {
    const std::size_t at = (std::size_t{data[1]} << 8 | data[2]) % body.size();
    const std::size_t length = (std::size_t{data[3]} << 8 | data[4]) * 2;
    body.insert(at, length, body[at]);
  }

  const json::CheckedText whole = json::check_text(body);
  const json::CheckedText planned = in_planned_reads(body, steps);
  FUZZ_CHECK(planned.sound == whole.sound, "planned reads and the whole text differ");
  FUZZ_CHECK(same_noted(planned, whole), "noted ends differ");

  std::optional<json::value> tree;
  try {
    tree = json::parse(body);
  } catch (const json::JsonError& e) {
    vexa_fuzz::check_fault_position(e, body);
  }
  FUZZ_CHECK(!whole.sound || tree, "the quick check accepted what the reader refuses");
  if (!tree) return 0;
  for (const json::CheckedText::Span& span : whole.long_containers) {
    json::Reader reader(body, span.start);
    FUZZ_CHECK(reader.peek() == '[' || reader.peek() == '{', "a noted start is no container");
    reader.skip_value();
    FUZZ_CHECK(reader.offset() == span.end, "a noted end is not the container's");
  }
  check_ranked(trimmed(body), *tree, 0);
  return 0;
}
