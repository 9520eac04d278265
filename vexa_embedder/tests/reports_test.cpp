/*
 * Checks the exact text that the report functions produce for the results of the service. A case
 * pairs a result in JSON with the whole expected report; expect_reports decodes the JSON into the
 * record type named by the test, hands the record to the renderer and compares the strings. Search
 * and rerank write to a callback instead of returning a string, so two small wrappers gather their
 * output first. Much of the data is deliberately incomplete or of the wrong type, which pins the
 * fallback shown for a field and the conditions under which a line or heading disappears. The
 * tests share no state and can run in any order.
 */
#include <vexa_embedder/cli/commands/reports.hpp>

#include <openrpc/json/record.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reports = vexa_cli::reports;
namespace sdk = vexa_embedder_sdk;

namespace {

// The whole text that write_search and write_rerank hand over in pieces.
std::string render_search(std::string_view query, const sdk::SearchOutput& result) {
  std::string text;
  // The append copies the characters while the callback runs, so the text stays valid whatever the
  // writer does with the memory behind the piece afterwards.
  reports::write_search(query, result, [&](std::string_view piece) { text += piece; });
  return text;
}
std::string render_rerank(std::string_view query, const sdk::RerankOutput& result) {
  std::string text;
  reports::write_rerank(query, result, [&](std::string_view piece) { text += piece; });
  return text;
}

// The result is a plain literal, while the expected text is a std::string because the benchmark
// cases build theirs at run time from a shared beginning.
struct ReportCase {
  const char* result;  // the result as the service sends it
  std::string text;    // the whole report
};

// Decodes each result the way the client does and compares the rendered report.
template <class Record, class Render>
void expect_reports(const std::vector<ReportCase>& cases, Render render) {
  // Record cannot be deduced from the arguments, so a test names it explicitly; Render is deduced
  // and may be a plain function or a lambda that binds further arguments.
  for (const ReportCase& c : cases) {
    // The expectation below is one source line for all cases, so the trace is what tells which
    // JSON failed.
    SCOPED_TRACE(c.result);
    // A mismatch does not end the loop, so one run reports every failing case. The comparison
    // covers padding, line order and the final newline, so a change to any of these in a report
    // has to be made here too.
    EXPECT_EQ(render(openrpc::json::from_json<Record>(c.result)), c.text);
  }
}

// A null field reads like a missing one: the status becomes "unknown" and the reranker "not
// available". A negative count is printed as it came, and an unknown key such as "extra" changes
// nothing.
TEST(ReportsTest, Health) {
  expect_reports<sdk::HealthOutput>(
      {
          {R"({})",
           "Status:            unknown\n"
           "Models loaded:     false\n"
           "Reranker:          not available\n"
           "Documents:         0\n"},
          {R"({"status":"ok","models_loaded":true,"reranker_available":true,"doc_count":12})",
           "Status:            ok\n"
           "Models loaded:     true\n"
           "Reranker:          available\n"
           "Documents:         12\n"},
          {R"({"status":null,"models_loaded":false,"reranker_available":null,"doc_count":-3})",
           "Status:            unknown\n"
           "Models loaded:     false\n"
           "Reranker:          not available\n"
           "Documents:         -3\n"},
          {R"({"reranker_available":false,"extra":[1,2]})",
           "Status:            unknown\n"
           "Models loaded:     false\n"
           "Reranker:          not available\n"
           "Documents:         0\n"},
      },
      reports::render_health);
}

// The blank lines between the four sections stay even when the sections are empty, which is why {}
// gives the namespace line followed by three blank ones. The Documents heading appears for any
// value of "documents" except null, even an empty object or an array, whereas the other headings
// need a usable value below them.
TEST(ReportsTest, Stats) {
  // Counts and the dimension must be integers in the signed 64-bit range: 1.5, 384.0 and
  // 9223372036854775808, one past the largest, drop their lines. Sizes in MB take any JSON number
  // and get two decimals, so 3 becomes 3.00 and 12.345 becomes 12.35, but the string "3" is not
  // converted.
  expect_reports<sdk::StatsOutput>(
      {
          {R"({})", "Namespace: default\n\n\n\n"},
          {R"({"namespace":"docs","documents":{}})", "Namespace: docs\nDocuments:\n\n\n\n"},
          {R"({"namespace":"other",
               "documents":{"in_memory":10,"in_storage":-1},
               "memory":{"vectors_mb":3},
               "storage":{"db_mb":12.345},
               "config":{"embed_dim":384}})",
           "Namespace: other\n"
           "Documents:\n"
           "  In memory:       10\n"
           "  In storage:      -1\n"
           "\n"
           "Memory:\n"
           "  Vectors:         3.00 MB\n"
           "\n"
           "Storage:\n"
           "  DB file:         12.35 MB\n"
           "\n"
           "Config:\n"
           "  Embed dim:       384\n"},
          // Unusable sub-keys drop their line; for memory, storage and config the heading too.
          {R"({"documents":{"in_memory":1.5,"in_storage":9223372036854775808},
               "memory":{"vectors_mb":"3"},
               "storage":{},
               "config":{"embed_dim":384.0}})",
           "Namespace: default\nDocuments:\n\n\n\n"},
          // Sections of other JSON types behave as if the keys were missing.
          {R"({"documents":[1],"memory":5,"storage":"x","config":true})",
           "Namespace: default\nDocuments:\n\n\n\n"},
          {R"({"documents":null,"memory":null,"storage":null,"config":null,"namespace":null})",
           "Namespace: default\n\n\n\n"},
          // -0 is an integer, 0, as record fields read it.
          {R"({"documents":{"in_memory":-0},"config":{"embed_dim":-0}})",
           "Namespace: default\nDocuments:\n  In memory:       0\n\n\n\nConfig:\n"
           "  Embed dim:       0\n"},
          {R"({"documents":{"in_storage":7},"config":{"embed_dim":-2}})",
           "Namespace: default\n"
           "Documents:\n"
           "  In storage:      7\n"
           "\n\n\n"
           "Config:\n"
           "  Embed dim:       -2\n"},
      },
      reports::render_stats);
}

// The sentence uses only the namespace and the total. The "added" field of the first case does not
// appear in it, and the cases without that field read the same way.
TEST(ReportsTest, Add) {
  expect_reports<sdk::IndexAddOutput>(
      {
          {R"({"namespace":"default","total":5,"added":1})",
           "Document added to namespace 'default'. Total documents: 5\n"},
          {R"({})", "Document added to namespace 'default'. Total documents: 0\n"},
          {R"({"namespace":"docs","total":null})",
           "Document added to namespace 'docs'. Total documents: 0\n"},
      },
      reports::render_add);
}

TEST(ReportsTest, DeleteShowsTheRequestedId) {
  // The id is bound here, as the command line would supply it. The second case answers with the id
  // "zz" and must still show 'a1'; a missing "deleted" counts as false and gives the "not found"
  // sentence.
  auto render = [](const sdk::IndexDeleteOutput& r) { return reports::render_delete("a1", r); };
  expect_reports<sdk::IndexDeleteOutput>(
      {
          {R"({"deleted":true,"id":"a1","namespace":"docs"})",
           "Document 'a1' deleted from namespace 'docs'.\n"},
          {R"({"deleted":true,"id":"zz"})", "Document 'a1' deleted from namespace 'default'.\n"},
          {R"({"deleted":false})", "Document 'a1' not found in namespace 'default'.\n"},
          {R"({})", "Document 'a1' not found in namespace 'default'.\n"},
      },
      render);
}

// Both reports fall back to the namespace 'default', and a missing count shows as 0. The clear
// sentence is the same for true and false, so it does not reflect the "cleared" flag.
TEST(ReportsTest, CountAndClear) {
  expect_reports<sdk::IndexCountOutput>(
      {
          {R"({"count":42,"namespace":"docs"})", "Document count in 'docs': 42\n"},
          {R"({})", "Document count in 'default': 0\n"},
      },
      reports::render_count);
  expect_reports<sdk::IndexClearOutput>(
      {
          {R"({"cleared":true,"namespace":"docs"})", "Index cleared for namespace 'docs'.\n"},
          {R"({"cleared":false})", "Index cleared for namespace 'default'.\n"},
      },
      reports::render_clear);
}

// Missing, null and empty hits all give the single line without a heading. In a list that has
// elements, an unusable one is not skipped: the object with a numeric id and the bare string still
// take ranks 2 and 3, shown as "?" with score 0, so a rank always matches the position in the
// answer.
TEST(ReportsTest, Search) {
  auto render = [](const sdk::SearchOutput& r) { return render_search("hamlet", r); };
  expect_reports<sdk::SearchOutput>(
      {
          {R"({})", "No results found.\n"},
          {R"({"hits":[],"namespace":"docs"})", "No results found.\n"},
          {R"({"hits":null})", "No results found.\n"},
          {R"({"hits":[{"id":"doc-1","score":0.91234},{"id":42},"bare",{"id":"x","score":1},
                       {"id":"y","score":-0.25}]})",
           "Results for: \"hamlet\" (namespace: default)\n"
           "\n"
           " 1. doc-1 (score: 0.9123)\n"
           " 2. ? (score: 0.0000)\n"
           " 3. ? (score: 0.0000)\n"
           " 4. x (score: 1.0000)\n"
           " 5. y (score: -0.2500)\n"},
      },
      render);
}

// Ranks are padded to two columns, so 9 gets a leading space and 10 does not. Eleven hits are
// enough to cross that border.
TEST(ReportsTest, SearchRanksLineUpPastNine) {
  std::string hits;
  std::string lines;
  for (int i = 1; i <= 11; ++i) {
    std::string id = "d" + std::to_string(i);
    // The conditional yields a plain char pointer, and two of those cannot be added; the explicit
    // std::string makes the concatenation work.
    hits += (i > 1 ? "," : "") + std::string(R"({"id":")") + id + R"(","score":0.5})";
    lines += (i < 10 ? " " : "") + std::to_string(i) + ". " + id + " (score: 0.5000)\n";
  }
  auto result =
      openrpc::json::from_json<sdk::SearchOutput>(R"({"namespace":"n","hits":[)" + hits + "]}");
  EXPECT_EQ(render_search("q", result), "Results for: \"q\" (namespace: n)\n\n" + lines);
  // This looks at the expected text, not at the report: it makes sure that the loop above really
  // built the change from one digit to two that the previous comparison relies on.
  EXPECT_NE(lines.find("\n 9. d9 (score: 0.5000)\n10. d10 (score: 0.5000)\n"), std::string::npos);
}

// A long list reaches the output in pieces of at least 64 KiB, each ending with a whole line;
// an id longer than a piece still comes whole.
TEST(ReportsTest, LongListsAreWrittenInPiecesOfWholeLines) {
  // The ordinary lines take about 31 bytes, so 10000 of them come to roughly 300 KB, and the long
  // id adds 200 KB. That is several times the 64 KiB minimum of a piece, so the writer has to hand
  // over more than one.
  std::string hits;
  for (int i = 0; i < 10000; ++i) {
    hits += i > 0 ? R"(,{"id":")" : R"({"id":")";
    // Index 3000 carries an id of 200,000 characters, about three times 65,536 bytes, so its line
    // cannot be put together within one minimum-sized piece. It sits well inside the list, so that
    // ordinary lines come before and after it.
    hits += i == 3000 ? std::string(200'000, 'x') : "doc-" + std::to_string(i);
    hits += R"(","score":0.5})";
  }
  const auto result =
      openrpc::json::from_json<sdk::SearchOutput>(R"({"namespace":"n","hits":[)" + hits + "]}");
  // The fatal assertion inside needs a function that returns void, which this lambda is; when it
  // fails it leaves only the lambda.
  const auto check = [&] {
    std::vector<std::string> pieces;
    // The pieces are stored as strings of their own because the views are needed after the
    // callback has returned.
    reports::write_search("q", result, [&](std::string_view piece) { pieces.emplace_back(piece); });
    // Without several pieces the size check in the loop would have nothing to look at and would
    // pass for a writer that hands over everything at once.
    ASSERT_GT(pieces.size(), 2u);
    std::string whole;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      // The last piece holds whatever is left, so the minimum size does not apply to it.
      if (k + 1 < pieces.size()) {
        EXPECT_GE(pieces[k].size(), 64u * 1024) << k;
      }
      EXPECT_EQ(pieces[k].back(), '\n') << k;
      whole += pieces[k];
    }
    // This compares two separate runs of the writer, so it shows that they agree but not that the
    // text is right; the three checks below look at the start, the lines around the long id and
    // the end.
    EXPECT_EQ(whole, render_search("q", result));
    EXPECT_TRUE(
        whole.starts_with("Results for: \"q\" (namespace: n)\n\n 1. doc-0 (score: 0.5000)\n"));
    // Ranks start at 1 and indexes at 0, so the long id of index 3000 stands at rank 3001 and
    // doc-3001 follows at rank 3002.
    EXPECT_NE(
        whole.find("\n3001. " + std::string(200'000, 'x') + " (score: 0.5000)\n3002. doc-3001 "),
        std::string::npos);
    EXPECT_TRUE(whole.ends_with("\n10000. doc-9999 (score: 0.5000)\n"));
  };
  check();
}

// The result is a bare JSON array rather than an object with a list in it. Unlike search, an empty
// list keeps its heading and the blank line. The text of a hit is not shown, and an element that
// is not an object, such as 7, still takes its rank.
TEST(ReportsTest, Rerank) {
  auto render = [](const sdk::RerankOutput& r) { return render_rerank("who", r); };
  expect_reports<sdk::RerankOutput>(
      {
          {R"([])", "Reranked results for: \"who\"\n\n"},
          {R"([{"id":"b","score":0.75,"text":"x"},{"id":"a"},7])",
           "Reranked results for: \"who\"\n"
           "\n"
           " 1. b (score: 0.7500)\n"
           " 2. a (score: 0.0000)\n"
           " 3. ? (score: 0.0000)\n"},
      },
      render);
}

// Only the first embedding counts, and the values heading appears only if its "values" is an
// array: an empty array gives the heading alone, while an object, a bare list or values found only
// in the second embedding give none. Elements are printed as JSON, so strings keep their quotes
// and escapes and 2.0 does not become 2. After ten elements the rest is left out, here 11, 12 and
// "x".
TEST(ReportsTest, Embed) {
  expect_reports<sdk::EmbedOutput>(
      {
          {R"({})", "Precision:   ?\nDimensions:  0\n"},
          {R"({"precision":"f32","dimensions":384,"embeddings":[]})",
           "Precision:   f32\nDimensions:  384\n"},
          {R"({"embeddings":[{"values":[]}]})",
           "Precision:   ?\nDimensions:  0\nFirst 10 values:\n"},
          {R"({"embeddings":[{"values":{"a":1}}]})", "Precision:   ?\nDimensions:  0\n"},
          {R"({"embeddings":[[0.5]]})", "Precision:   ?\nDimensions:  0\n"},
          {R"({"embeddings":[{"vector":[0.5]},{"values":[1]}]})",
           "Precision:   ?\nDimensions:  0\n"},
          {R"({"precision":"int8","dimensions":3,"embeddings":[{"values":[0.25,-1.5e-7,7]}]})",
           "Precision:   int8\n"
           "Dimensions:  3\n"
           "First 10 values:\n"
           "  [ 0] 0.25\n"
           "  [ 1] -1.5e-7\n"
           "  [ 2] 7\n"},
          {R"({"embeddings":[{"values":[1,2,3,4,5,6,7,8,9,10,11,12,"x"]}]})",
           "Precision:   ?\n"
           "Dimensions:  0\n"
           "First 10 values:\n"
           "  [ 0] 1\n  [ 1] 2\n  [ 2] 3\n  [ 3] 4\n  [ 4] 5\n"
           "  [ 5] 6\n  [ 6] 7\n  [ 7] 8\n  [ 8] 9\n  [ 9] 10\n"},
          {R"({"embeddings":[{"values":["a\"b",null,true,{"k":[1.0]},2.0]}]})",
           "Precision:   ?\n"
           "Dimensions:  0\n"
           "First 10 values:\n"
           "  [ 0] \"a\\\"b\"\n"
           "  [ 1] null\n"
           "  [ 2] true\n"
           "  [ 3] {\"k\":[1.0]}\n"
           "  [ 4] 2.0\n"},
          // Integers keep their digits, even past the signed range; -0 and exponent forms are
          // doubles, written in their shortest form.
          {R"({"embeddings":[{"values":[-0,1e3,18446744073709551615,-9223372036854775808,
                                        1e300,0.1,1e16,123456789012345678901234]}]})",
           "Precision:   ?\n"
           "Dimensions:  0\n"
           "First 10 values:\n"
           "  [ 0] -0.0\n"
           "  [ 1] 1000.0\n"
           "  [ 2] 18446744073709551615\n"
           "  [ 3] -9223372036854775808\n"
           "  [ 4] 1e300\n"
           "  [ 5] 0.1\n"
           "  [ 6] 1e16\n"
           "  [ 7] 1.2345678901234569e23\n"},
      },
      reports::render_embed);
}

// Entries of the wrong type keep their line, with "?" for the name and 0 for the numbers. The
// fallback works field by field: the entry with the name 7 loses its name but still shows its -1
// bytes.
TEST(ReportsTest, NamespaceList) {
  expect_reports<sdk::NamespaceListOutput>(
      {
          {R"({})", "No namespaces found.\n"},
          {R"({"namespaces":[]})", "No namespaces found.\n"},
          {R"({"namespaces":[{"name":"default","doc_count":12,"storage_bytes":4096},
                             {"doc_count":2.5},"loose",{"name":7,"storage_bytes":-1}]})",
           "Namespaces:\n"
           "  default (12 docs, 4096 bytes)\n"
           "  ? (0 docs, 0 bytes)\n"
           "  ? (0 docs, 0 bytes)\n"
           "  ? (0 docs, -1 bytes)\n"},
      },
      reports::render_namespace_list);
}

TEST(ReportsTest, NamespaceCreateAndDelete) {
  // "typed" stands for the name given on the command line. It is shown only when the answer has no
  // name, which differs from deleting a document, where the requested id always wins.
  auto create = [](const sdk::NamespaceCreateOutput& r) {
    return reports::render_namespace_create("typed", r);
  };
  // A missing "created" counts as false and so reads as a namespace that already exists.
  expect_reports<sdk::NamespaceCreateOutput>(
      {
          {R"({"created":true,"name":"docs"})", "Namespace 'docs' created.\n"},
          {R"({"created":false,"name":"docs"})", "Namespace 'docs' already exists.\n"},
          {R"({})", "Namespace 'typed' already exists.\n"},
          {R"({"created":true})", "Namespace 'typed' created.\n"},
      },
      create);
  auto remove = [](const sdk::NamespaceDeleteOutput& r) {
    return reports::render_namespace_delete("typed", r);
  };
  // The number of removed documents belongs to the success sentence only: with "deleted" false,
  // the 3 in the answer is not shown.
  expect_reports<sdk::NamespaceDeleteOutput>(
      {
          {R"({"deleted":true,"name":"docs","docs_removed":7})",
           "Namespace 'docs' deleted (7 docs removed).\n"},
          {R"({"deleted":true})", "Namespace 'typed' deleted (0 docs removed).\n"},
          {R"({"deleted":false,"docs_removed":3})", "Namespace 'typed' not found.\n"},
          {R"({})", "Namespace 'typed' not found.\n"},
      },
      remove);
}

// The two timing lines depend on their own keys, so either can appear without the other. They need
// an integer: 1500.0 and the string "20" drop the line instead of showing 0, and a "timing" that
// is no object gives neither line.
TEST(ReportsTest, CorpusDownload) {
  expect_reports<sdk::CorpusDownloadOutput>(
      {
          {R"({})", "Status:      ?\nCount:       0\nDB path:     ?\n"},
          {R"({"status":"ok","count":1000,"db_path":"/d/c.db",
               "timing":{"download_ms":1500,"parse_ms":20}})",
           "Status:      ok\n"
           "Count:       1000\n"
           "DB path:     /d/c.db\n"
           "Download:    1500 ms\n"
           "Parse:       20 ms\n"},
          {R"({"timing":{"download_ms":1500}})",
           "Status:      ?\nCount:       0\nDB path:     ?\nDownload:    1500 ms\n"},
          {R"({"timing":{"parse_ms":-4}})",
           "Status:      ?\nCount:       0\nDB path:     ?\nParse:       -4 ms\n"},
          {R"({"timing":{"download_ms":1500.0,"parse_ms":"20"}})",
           "Status:      ?\nCount:       0\nDB path:     ?\n"},
          {R"({"timing":[1500]})", "Status:      ?\nCount:       0\nDB path:     ?\n"},
          {R"({"timing":"1500"})", "Status:      ?\nCount:       0\nDB path:     ?\n"},
      },
      reports::render_corpus_download);
}

// "size_mb" alone is enough for the size line. It accepts integers as well as fractions and is
// shown with two decimals, and unlike the timings above the line stays when the value is missing,
// as 0.00 MB.
TEST(ReportsTest, CorpusStats) {
  expect_reports<sdk::CorpusStatsOutput>(
      {
          {R"({})", "Count:       0\nDB path:     ?\nSize:        0.00 MB\n"},
          {R"({"count":5,"db_path":"/c.db","size_mb":12.345,"size_bytes":12944670})",
           "Count:       5\nDB path:     /c.db\nSize:        12.35 MB\n"},
          {R"({"size_mb":3})", "Count:       0\nDB path:     ?\nSize:        3.00 MB\n"},
      },
      reports::render_corpus_stats);
}

TEST(ReportsTest, CorpusLoad) {
  // The progress line prints the number it is given as it is, including zero and negative values.
  EXPECT_EQ(reports::corpus_load_progress(10000), "Loading corpus (10000 documents)...\n");
  EXPECT_EQ(reports::corpus_load_progress(0), "Loading corpus (0 documents)...\n");
  EXPECT_EQ(reports::corpus_load_progress(-5), "Loading corpus (-5 documents)...\n");
  // The summary opens with an empty line. Times and documents per second must be integers, so 80.5
  // and 416.7 drop their lines, while the milliseconds per document may be any number, with 3
  // shown as 3.00. A -0 counts as the integer 0 here, so its lines appear without a sign.
  expect_reports<sdk::CorpusLoadOutput>(
      {
          {R"({})", "\nNamespace:       default\nLoaded:          0\nQuality:         Q0\n"},
          {R"({"loaded":500,"quality_level":2,"corpus_total":9000,
               "timing":{"embed_ms":1200,"index_ms":35,"store_ms":80.5},
               "performance":{"docs_per_second":416,"ms_per_doc":2.4}})",
           "\n"
           "Namespace:       default\n"
           "Loaded:          500\n"
           "Quality:         Q2\n"
           "Embed time:      1200 ms\n"
           "Index time:      35 ms\n"
           "Docs/second:     416\n"
           "Ms/doc:          2.40\n"},
          {R"({"namespace":"trivia","timing":{"store_ms":8},
               "performance":{"docs_per_second":416.7,"ms_per_doc":3}})",
           "\n"
           "Namespace:       trivia\n"
           "Loaded:          0\n"
           "Quality:         Q0\n"
           "Store time:      8 ms\n"
           "Ms/doc:          3.00\n"},
          {R"({"timing":"x","performance":[1]})",
           "\nNamespace:       default\nLoaded:          0\nQuality:         Q0\n"},
          {R"({"timing":{"embed_ms":-0,"index_ms":-0,"store_ms":-0}})",
           "\nNamespace:       default\nLoaded:          0\nQuality:         Q0\n"
           "Embed time:      0 ms\nIndex time:      0 ms\nStore time:      0 ms\n"},
      },
      reports::render_corpus_load);
}

TEST(ReportsTest, Benchmark) {
  EXPECT_EQ(reports::benchmark_progress(10), "Running benchmark (top_k=10)...\n");
  EXPECT_EQ(reports::benchmark_progress(-1), "Running benchmark (top_k=-1)...\n");
  // This is the report for a result without usable fields, up to and including the blank line
  // before the queries, so a case with a results array only appends its own part.
  const std::string empty_summary =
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
  // A missing or null "results" leaves out the query heading, but an empty array keeps it. A query
  // shows its top result only if that has both a string id and a numeric score; otherwise it shows
  // "none". The averages round to one decimal, 812.46 to 812.5, and the score to three, but
  // total_us has to be an integer: 913.5 and 1e3 both show as 0.
  expect_reports<sdk::CorpusBenchmarkOutput>(
      {
          {R"({})", empty_summary},
          {R"({"results":null})", empty_summary},
          {R"({"results":[]})", empty_summary + "Per-query results:\n"},
          {R"({"namespace":"trivia","queries":2,"quality_level":1,"avg_embed_us":812.46,
               "avg_search_us":95,"avg_total_us":907.46,"top_k":10,
               "results":[{"query":"who wrote hamlet",
                           "top_result":{"id":"doc-17","score":0.8731},"total_us":901},
                          {"query":"capital of peru","top_result":null,"total_us":913.5}]})",
           "\n"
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
          {R"({"results":["text",5,null,[],{},
                          {"query":7,"top_result":{"id":42,"score":0.5},"total_us":-5},
                          {"query":"a","top_result":{"id":"d","score":1},"total_us":1e3},
                          {"query":"b","top_result":{"id":"d"},"total_us":"9"},
                          {"query":"c","top_result":{"score":0.5}},
                          {"query":"e","top_result":["d",0.5]}]})",
           empty_summary + "Per-query results:\n"
                           "  ? -> none (0 us)\n"
                           "  ? -> none (-5 us)\n"
                           "  a -> d (1.000) (0 us)\n"
                           "  b -> none (0 us)\n"
                           "  c -> none (0 us)\n"
                           "  e -> none (0 us)\n"},
      },
      reports::render_benchmark);
}

}  // namespace
