/*
 * Runs the corpus commands end to end and pins down what they print, the request they send and
 * their exit status. The first three tests hand tables to run_cases, which gives each row its own
 * peer and compares stdout, stderr, status and the one request exactly. Fields a row leaves out
 * keep the CommandCase defaults, so no .err means an empty stderr and no .status means 0. The last
 * test skips the table because it needs a peer that has already stopped.
 */
#include "command_cases.hpp"

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// Goes to stdout ahead of the result, so a failed call shows it too. Rows wrap it in std::string
// because a char pointer and a literal cannot be joined with +.
constexpr const char* kDownloading = "Downloading TriviaQA corpus...\n";

// The -n option is accepted but not sent: params stay {} in the first row. Missing texts show as ?
// and a missing count as 0, but a timing line appears only for a JSON integer: 1500 prints "1500
// ms", while 1500.0 and "230" print no line.
TEST(CorpusCommandsTest, Download) {
  run_cases({
      {.name = "empty result",
       .args = {"corpus-download", "-n", "ignored"},
       .result = "{}",
       .method = "corpus.download",
       .params = "{}",
       .out = std::string(kDownloading) + "Status:      ?\nCount:       0\nDB path:     ?\n"},
      {.name = "every field",
       .args = {"corpus-download"},
       .result = R"({"status":"downloaded","count":87000,"db_path":"/var/corpus.db",
                     "timing":{"download_ms":1500,"parse_ms":230}})",
       .method = "corpus.download",
       .params = "{}",
       .out = std::string(kDownloading) + "Status:      downloaded\n"
                                          "Count:       87000\n"
                                          "DB path:     /var/corpus.db\n"
                                          "Download:    1500 ms\n"
                                          "Parse:       230 ms\n"},
      {.name = "timing lines need integers",
       .args = {"corpus-download"},
       .result = R"({"timing":{"download_ms":1500.0,"parse_ms":"230"}})",
       .method = "corpus.download",
       .params = "{}",
       .out = std::string(kDownloading) + "Status:      ?\nCount:       0\nDB path:     ?\n"},
      {.name = "timing that is not an object",
       .args = {"corpus-download"},
       .result = R"({"timing":[1500],"count":3})",
       .method = "corpus.download",
       .params = "{}",
       .out = std::string(kDownloading) + "Status:      ?\nCount:       3\nDB path:     ?\n"},
      {.name = "a failure keeps the progress line",
       .args = {"corpus-download"},
       .reply = Reply::error(-32000, "download failed: network unreachable"),
       .method = "corpus.download",
       .params = "{}",
       .out = kDownloading,
       .err = "Error: RPC error -32000: download failed: network unreachable\n",
       .status = 1},
  });
}

// With no progress line here, a failed call leaves stdout empty. The size may be an integer or a
// fraction and gets two decimals, so 12.345 shows as 12.35 and 3 as 3.00.
TEST(CorpusCommandsTest, Stats) {
  run_cases({
      {.name = "size rounded to two decimals",
       .args = {"corpus-stats"},
       .result = R"({"count":87000,"db_path":"/var/corpus.db","size_mb":12.345,"size_bytes":1})",
       .method = "corpus.stats",
       .params = "{}",
       .out = "Count:       87000\nDB path:     /var/corpus.db\nSize:        12.35 MB\n"},
      {.name = "empty result",
       .args = {"corpus-stats"},
       .result = "{}",
       .method = "corpus.stats",
       .params = "{}",
       .out = "Count:       0\nDB path:     ?\nSize:        0.00 MB\n"},
      {.name = "an integer size",
       .args = {"corpus-stats"},
       .result = R"({"size_mb":3})",
       .method = "corpus.stats",
       .params = "{}",
       .out = "Count:       0\nDB path:     ?\nSize:        3.00 MB\n"},
      {.name = "a failure prints nothing",
       .args = {"corpus-stats"},
       .reply = Reply::http(500, "no corpus"),
       .method = "corpus.stats",
       .params = "{}",
       .err = "Error: Transport error: HTTP 500 Internal Server Error from /rpc: no corpus\n",
       .status = 1},
  });
}

// Counts of 0 and -5 reach the service unchanged, and 10000 is sent when none is given. The
// namespace shown is the result's, so the second row sends docs but prints trivia. Store time and
// docs per second need integers, which drops 80.5 and 416.7, while ms_per_doc also takes
// fractions. The blank line comes with the report, so a failure ends right after the progress
// line.
TEST(CorpusCommandsTest, Load) {
  run_cases({
      {.name = "the worked example",
       .args = {"corpus-load", "-c", "500"},
       .result = R"({"loaded":500,"quality_level":2,"corpus_total":87000,
                     "timing":{"embed_ms":1200,"index_ms":35,"store_ms":80.5},
                     "performance":{"docs_per_second":416,"ms_per_doc":2.4}})",
       .method = "corpus.load",
       .params = R"({"count":500})",
       .out = "Loading corpus (500 documents)...\n"
              "\n"
              "Namespace:       default\n"
              "Loaded:          500\n"
              "Quality:         Q2\n"
              "Embed time:      1200 ms\n"
              "Index time:      35 ms\n"
              "Docs/second:     416\n"
              "Ms/doc:          2.40\n"},
      {.name = "default count, namespace sent, result's namespace shown",
       .args = {"-n", "docs", "corpus-load"},
       .result = R"({"namespace":"trivia","performance":{"docs_per_second":416.7,"ms_per_doc":3}})",
       .method = "corpus.load",
       .params = R"({"count":10000,"namespace":"docs"})",
       .out = "Loading corpus (10000 documents)...\n"
              "\n"
              "Namespace:       trivia\n"
              "Loaded:          0\n"
              "Quality:         Q0\n"
              "Ms/doc:          3.00\n"},
      {.name = "zero",
       .args = {"corpus-load", "--count", "0"},
       .result = "{}",
       .method = "corpus.load",
       .params = R"({"count":0})",
       .out = "Loading corpus (0 documents)...\n\nNamespace:       default\nLoaded:          0\n"
              "Quality:         Q0\n"},
      {.name = "negative",
       .args = {"corpus-load", "--count=-5"},
       .result = R"({"timing":{"store_ms":8}})",
       .method = "corpus.load",
       .params = R"({"count":-5})",
       .out = "Loading corpus (-5 documents)...\n\nNamespace:       default\nLoaded:          0\n"
              "Quality:         Q0\nStore time:      8 ms\n"},
      {.name = "a failure keeps the progress line",
       .args = {"corpus-load", "-c", "3"},
       .reply = Reply::error(-32000, "corpus not downloaded"),
       .method = "corpus.load",
       .params = R"({"count":3})",
       .out = "Loading corpus (3 documents)...\n",
       .err = "Error: RPC error -32000: corpus not downloaded\n",
       .status = 1},
  });
}

// Download and load normally start with a progress line, so an empty stdout here shows that the
// connection is made before that line is printed.
TEST(CorpusCommandsTest, NothingIsPrintedWithoutAService) {
  test_support::TestPeer peer;
  std::string path = peer.socket_path();
  // The path was taken while the peer ran; once it stops, connecting there fails.
  peer.stop();
  for (const char* command : {"corpus-download", "corpus-stats", "corpus-load"}) {
    SCOPED_TRACE(command);
    auto run = test_support::run_program(vexa_embedder_path(), {"-s", path, command});
    EXPECT_EQ(run.out, "");
    // Searching from position 0 backwards can only match at the start, so this checks a prefix and
    // leaves the system's reason open.
    EXPECT_EQ(run.err.rfind("Error: Connection error: Failed to connect to " + path + ": ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.status, 1);
  }
}

}  // namespace
}  // namespace vexa_cli::testing
