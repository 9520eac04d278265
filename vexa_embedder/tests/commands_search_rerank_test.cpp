/*
 * Runs search and rerank against scripted answers and compares the request sent and the text
 * printed with what is expected. Small tables of cases fix the layout of ranks, ids and scores,
 * the parameters and the decoding errors. For large answers a helper builds the JSON and the
 * matching report side by side, and the same data then serves the report, JSON output and an
 * answer broken at a known place. Invalid rerank documents are tested apart, since they must fail
 * before a request is sent.
 */
#include "command_cases.hpp"

#include <string>
#include <utility>

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// A hit without usable parts still takes its rank: an id that is not a string, such as 42, shows
// as ?, a missing score as 0.0000, and a bare string gets both. Scores are rounded to four
// decimals, so 0.91234 prints as 0.9123. With no hits, one sentence replaces header and list.
TEST(SearchRerankCommandsTest, Search) {
  run_cases({
      {.name = "defaults: top_k 10, no namespace, no reranker or filters",
       .args = {"search", "hamlet"},
       .result = R"({"hits":[{"id":"doc-1","score":0.91234,"text":"t"},{"id":42,"score":1},
                             "bare",{"id":"doc-7"},{"id":"x","score":-0.25}]})",
       .method = "search",
       .params = R"({"query":"hamlet","top_k":10})",
       .out = "Results for: \"hamlet\" (namespace: default)\n"
              "\n"
              " 1. doc-1 (score: 0.9123)\n"
              " 2. ? (score: 1.0000)\n"
              " 3. ? (score: 0.0000)\n"
              " 4. doc-7 (score: 0.0000)\n"
              " 5. x (score: -0.2500)\n"},
      {.name = "namespace and top_k as given",
       .args = {"-n", "docs", "search", "to be", "-k", "5"},
       .result = R"({"namespace":"docs","hits":[{"id":"a","score":0.5}]})",
       .method = "search",
       .params = R"({"query":"to be","top_k":5,"namespace":"docs"})",
       .out = "Results for: \"to be\" (namespace: docs)\n\n 1. a (score: 0.5000)\n"},
      {.name = "the header shows the result's namespace, else default, never the request's",
       .args = {"-n", "docs", "search", "naïve \"q\" €"},
       .result = R"({"hits":[{"id":"dé","score":0.5}]})",
       .method = "search",
       .params = R"({"query":"naïve \"q\" €","top_k":10,"namespace":"docs"})",
       .out = "Results for: \"naïve \"q\" €\" (namespace: default)\n\n 1. dé (score: 0.5000)\n"},
      {.name = "a result namespace other than the requested one",
       .args = {"-n", "docs", "search", "q"},
       .result = R"({"hits":[{"id":"a","score":0.5}],"namespace":"other"})",
       .method = "search",
       .params = R"({"query":"q","top_k":10,"namespace":"docs"})",
       .out = "Results for: \"q\" (namespace: other)\n\n 1. a (score: 0.5000)\n"},
      {.name = "zero top_k goes unchecked",
       .args = {"search", "q", "-k", "0"},
       .result = "{}",
       .method = "search",
       .params = R"({"query":"q","top_k":0})",
       .out = "No results found.\n"},
      {.name = "negative top_k goes unchecked",
       .args = {"search", "q", "--top-k=-3"},
       .result = R"({"hits":[],"namespace":"docs"})",
       .method = "search",
       .params = R"({"query":"q","top_k":-3})",
       .out = "No results found.\n"},
      {.name = "hits that are not an array fail decoding",
       .args = {"search", "q"},
       .result = R"({"hits":{"id":"a"}})",
       .method = "search",
       .params = R"({"query":"q","top_k":10})",
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: map, "
              "expected a sequence\n",
       .status = 1},
  });
}

// The JSON of `count` hits with ids d1, d2, ... and score 0.5, and their ranked lines.
std::pair<std::string, std::string> hits_and_lines(int count) {
  std::string hits = R"({"hits":[)";
  std::string lines = "Results for: \"q\" (namespace: default)\n\n";
  // 32 bytes a hit are enough for six-digit numbers: hit 100000 takes 29 bytes of JSON with its
  // comma and exactly 32 for its line.
  hits.reserve(static_cast<std::size_t>(count) * 32);
  lines.reserve(static_cast<std::size_t>(count) * 32);
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    if (i > 1) hits += ',';
    hits.append(R"({"id":"d)").append(number).append(R"(","score":0.5})");
    // Ranks are right-aligned to two columns; from 10 on nothing is padded, so longer ranks widen
    // the line.
    if (i < 10) lines += ' ';
    lines.append(number).append(". d").append(number).append(" (score: 0.5000)\n");
  }
  hits += "]}";
  return {hits, lines};
}

TEST(SearchRerankCommandsTest, ElevenHitsLineUp) {
  auto [hits, lines] = hits_and_lines(11);
  // The expected text comes from a loop, so its step from rank 9 to rank 10 is first held against
  // literal text.
  EXPECT_NE(lines.find("\n 9. d9 (score: 0.5000)\n10. d10 (score: 0.5000)\n"), std::string::npos);
  // The request asks for 10 and the answer has 11: the hits are printed as sent, not cut to top_k.
  run_case({.name = "eleven hits",
            .args = {"search", "q"},
            .result = hits,
            .method = "search",
            .params = R"({"query":"q","top_k":10})",
            .out = lines});
}

// An answer this large is checked and written on the worker pool's threads.
TEST(SearchRerankCommandsTest, TwoHundredThousandHitsPrintWhole) {
  auto [hits, lines] = hits_and_lines(200000);
  run_case({.name = "200000 hits",
            .args = {"search", "q", "-k", "200000"},
            .result = hits,
            .method = "search",
            .params = R"({"query":"q","top_k":200000})",
            .out = lines});
  // As JSON: the answer as it came, in one piece, and without the white space of a wider one.
  std::string wide;
  wide.reserve(hits.size() * 2);
  // The ids and keys hold no comma or colon, so the white space lands only between tokens, and the
  // compact form of this text is hits again.
  for (const char c : hits) {
    wide += c;
    if (c == ',' || c == ':') wide += " \n";
  }
  // Pointers spare a copy of each large string and let the case name be chosen by address.
  for (const std::string* result : {&hits, &wide}) {
    run_case({.name = result == &hits ? "200000 hits as JSON" : "200000 hits with white space",
              .args = {"search", "q", "-k", "200000"},
              .result = *result,
              .method = "search",
              .params = R"({"query":"q","top_k":200000})",
              .out = hits + "\n",
              .env = {{"VEXA_OUTPUT", "json"}}});
  }
  // A fault deep in a large answer is told exactly where it is, and nothing is printed.
  const std::string envelope = R"({"jsonrpc":"2.0","result":)";
  // The search starts at three quarters of the text and stops at a boundary between two hits, so
  // at is the closing brace and at + 1 the comma. Replacing that one byte leaves the offsets as
  // they were.
  const std::size_t at = hits.find("},{", hits.size() * 3 / 4);
  std::string broken = hits;
  broken[at + 1] = ';';
  // Columns count from 1 over the whole response, so the 26 bytes of the envelope come first. Were
  // at 100, the semicolon would have offset 26 + 101 = 127, which is column 128, or
  // envelope.size() + at + 2. The line is 1 because hits has no line feed.
  run_case({.name = "a fault three quarters in",
            .args = {"search", "q", "-k", "200000"},
            .result = broken,
            .method = "search",
            .params = R"({"query":"q","top_k":200000})",
            .err = "Error: Deserialization error: Failed to parse response: expected `,` or `]` "
                   "at line 1 column " +
                   std::to_string(envelope.size() + at + 2) + "\n",
            .status = 1});
}

// Documents need not be objects; only the white space between tokens is lost, and 1.5e-7 keeps its
// spelling. An empty answer leaves the header standing, where search says that nothing was found.
TEST(SearchRerankCommandsTest, Rerank) {
  run_cases({
      {.name = "documents pass unchanged; the namespace is not used",
       .args = {"-n", "docs", "rerank", "who", R"( [{"id":"a","text":"x"}, 1, "two", null,
                                                  {"id":"b","n":1.5e-7}] )",
                "-k", "3"},
       .result = R"([{"id":"b","score":0.75},{"id":"a"},7])",
       .method = "rerank",
       .params =
           R"({"query":"who","docs":[{"id":"a","text":"x"},1,"two",null,{"id":"b","n":1.5e-7}],"top_k":3})",
       .out = "Reranked results for: \"who\"\n"
              "\n"
              " 1. b (score: 0.7500)\n"
              " 2. a (score: 0.0000)\n"
              " 3. ? (score: 0.0000)\n"},
      {.name = "an empty list and an empty answer",
       .args = {"rerank", "q", "[]"},
       .result = "[]",
       .method = "rerank",
       .params = R"({"query":"q","docs":[],"top_k":10})",
       .out = "Reranked results for: \"q\"\n\n"},
      {.name = "an object as answer fails decoding",
       .args = {"rerank", "q", "[]"},
       .result = R"({"results":[]})",
       .method = "rerank",
       .params = R"({"query":"q","docs":[],"top_k":10})",
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: map, "
              "expected a sequence\n",
       .status = 1},
  });
}

// These messages lack the "Deserialization error" prefix, which faulty answers get. Columns count
// from 1, so the x in "[] x" is at 4, and start again from 0 after a line feed. End of input is
// told by what was due: a list after "[", a value after "[1,".
TEST(SearchRerankCommandsTest, BadDocsFailBeforeAnythingIsSent) {
  struct {
    std::string docs;
    std::string error;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {R"({"id":"a"})", "invalid type: map, expected a sequence at line 1 column 0"},
      {"\"a\"", "invalid type: string \"a\", expected a sequence at line 1 column 3"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[] []", "trailing characters at line 1 column 4"},
      {"[x]", "expected value at line 1 column 2"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[\n1,\n", "EOF while parsing a value at line 3 column 0"},
  };
  for (const auto& c : cases) {
    run_case({.name = "docs " + c.docs,
              .args = {"rerank", "q", c.docs},
              .err = std::string("Error: ").append(c.error).append("\n"),
              .status = 1});
  }
}

}  // namespace
}  // namespace vexa_cli::testing
