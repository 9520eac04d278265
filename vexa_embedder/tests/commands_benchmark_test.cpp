/*
 * Runs the benchmark command against a scripted peer and compares its whole output, exit status
 * and request with fixed text. Each table entry goes through run_cases, which starts a new peer
 * and process for it, so no state passes between cases. The progress line comes out before the
 * reply is handled, so the failure cases still expect it on stdout, with the error on stderr. On
 * success a summary follows, then per-query lines if the result holds a results array.
 */
#include "command_cases.hpp"

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// What the summary shows when the result gives no summary fields: a fallback for each value, not
// an error. It ends with a blank line, so the "Per-query results:" header can be appended
// directly.
const std::string kEmptySummary =
    "\n"
    "Namespace:       default\n"
    "Queries:         0\n"
    "Quality:         Q0\n"
    "\n"
    "Average times:\n"
    "  Embed:         0.0 us\n"
    "  Search:        0.0 us\n"
    "  Total:         0.0 us\n"
    "\n";

// The request carries top_k even when it is not given (10), while namespace is sent only if -n is.
// Zero and negative top_k values go to the service unchanged.
TEST(BenchmarkCommandTest, Benchmark) {
  // Fits only the cases with the default top_k. The cases for 0 and -1 spell out their own line
  // because the number is echoed in it.
  const std::string progress = "Running benchmark (top_k=10)...\n";
  // Averages round to one decimal (812.46 gives 812.5) and scores to three (0.8731 gives 0.873). A
  // per-query total_us counts only when written as an integer: 901 and -5 are shown, but 913.5 and
  // 1e3 become 0. A top_result whose id is the number 42 prints as none, even though it has a
  // score.
  run_cases({
      {.name = "the worked example",
       .args = {"benchmark", "-n", "trivia"},
       .result = R"({"namespace":"trivia","queries":2,"quality_level":1,"avg_embed_us":812.46,
                     "avg_search_us":95,"avg_total_us":907.46,"top_k":10,
                     "results":[{"query":"who wrote hamlet",
                                 "top_result":{"id":"doc-17","score":0.8731},"total_us":901},
                                {"query":"capital of peru","top_result":null,
                                 "total_us":913.5}]})",
       .method = "corpus.benchmark",
       .params = R"({"top_k":10,"namespace":"trivia"})",
       .out = progress + "\n"
                         "Namespace:       trivia\n"
                         "Queries:         2\n"
                         "Quality:         Q1\n"
                         "\n"
                         "Average times:\n"
                         "  Embed:         812.5 us\n"
                         "  Search:        95.0 us\n"
                         "  Total:         907.5 us\n"
                         "\n"
                         "Per-query results:\n"
                         "  who wrote hamlet -> doc-17 (0.873) (901 us)\n"
                         "  capital of peru -> none (0 us)\n"},
      {.name = "empty result, no queries key sent",
       .args = {"benchmark"},
       .result = "{}",
       .method = "corpus.benchmark",
       .params = R"({"top_k":10})",
       .out = progress + kEmptySummary},
      {.name = "a requested namespace is sent, yet default is shown when the result has none",
       .args = {"-n", "docs", "benchmark"},
       .result = "{}",
       .method = "corpus.benchmark",
       .params = R"({"top_k":10,"namespace":"docs"})",
       .out = progress + kEmptySummary},
      {.name = "empty results print the header",
       .args = {"benchmark", "-k", "0"},
       .result = R"({"results":[]})",
       .method = "corpus.benchmark",
       .params = R"({"top_k":0})",
       .out = "Running benchmark (top_k=0)...\n" + kEmptySummary + "Per-query results:\n"},
      {.name = "odd entries",
       .args = {"benchmark", "--top-k=-1"},
       .result = R"({"results":["s",5,{},{"query":"a","top_result":{"id":42,"score":0.5},
                      "total_us":-5},{"query":"b","top_result":{"id":"d","score":1},
                      "total_us":1e3}]})",
       .method = "corpus.benchmark",
       .params = R"({"top_k":-1})",
       .out = "Running benchmark (top_k=-1)...\n" + kEmptySummary +
              "Per-query results:\n"
              "  ? -> none (0 us)\n"
              "  a -> none (-5 us)\n"
              "  b -> d (1.000) (0 us)\n"},
      {.name = "results that are not an array fail decoding after the progress line",
       .args = {"benchmark"},
       .result = R"({"results":"x"})",
       .method = "corpus.benchmark",
       .params = R"({"top_k":10})",
       .out = progress,
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: "
              "string \"x\", expected a sequence\n",
       .status = 1},
      {.name = "a service error after the progress line",
       .args = {"benchmark"},
       .reply = Reply::error(-32000, "no corpus loaded"),
       .method = "corpus.benchmark",
       .params = R"({"top_k":10})",
       .out = progress,
       .err = "Error: RPC error -32000: no corpus loaded\n",
       .status = 1},
  });
}

}  // namespace
}  // namespace vexa_cli::testing
