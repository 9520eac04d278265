/*
 * Runs the health and stats commands through tables of cases. Each row pairs a command line with
 * the service's answer, either a JSON result or an error reply, and states the request that must
 * have been sent, the exact text on standard output or standard error, and the exit status. The
 * rows go to run_cases as plain data, so a new case needs no code of its own. Both commands share
 * one outcome on failure: an error line, status 1 and no report.
 */
#include "command_cases.hpp"

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// Absent fields fall back one by one (unknown, false, not available, 0), and a null reranker
// counts as absent. The count is strict by contrast: 12.0 is not taken as the integer 12, and that
// one field costs the whole report. The -n option is accepted here but leaves the params at {}.
TEST(HealthStatsCommandsTest, Health) {
  run_cases({
      {.name = "empty result",
       .args = {"health"},
       .result = "{}",
       .method = "health",
       .params = "{}",
       .out = "Status:            unknown\n"
              "Models loaded:     false\n"
              "Reranker:          not available\n"
              "Documents:         0\n"},
      {.name = "every field, namespace not sent",
       .args = {"-n", "docs", "health"},
       .result = R"({"status":"ok","models_loaded":true,"reranker_available":true,"doc_count":42})",
       .method = "health",
       .params = "{}",
       .out = "Status:            ok\n"
              "Models loaded:     true\n"
              "Reranker:          available\n"
              "Documents:         42\n"},
      {.name = "null reranker",
       .args = {"health"},
       .result = R"({"reranker_available":null,"models_loaded":false,"doc_count":-7})",
       .method = "health",
       .params = "{}",
       .out = "Status:            unknown\n"
              "Models loaded:     false\n"
              "Reranker:          not available\n"
              "Documents:         -7\n"},
      {.name = "a count with a fraction fails decoding and prints nothing",
       .args = {"health"},
       .result = R"({"doc_count":12.0})",
       .method = "health",
       .params = "{}",
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: "
              "floating point `12.0`, expected i64\n",
       .status = 1},
      {.name = "a service error",
       .args = {"health"},
       .reply = Reply::error(-32601, "Method not found"),
       .method = "health",
       .params = "{}",
       .err = "Error: RPC error -32601: Method not found\n",
       .status = 1},
  });
}

// Unlike health, stats tolerates values of the wrong type and leaves out just the line concerned.
// The three blank lines between the four sections are printed even when the sections are missing,
// which is why an empty result still ends in "\n\n\n\n".
TEST(HealthStatsCommandsTest, Stats) {
  // Megabyte figures take integers and fractions alike and print with two decimals, so 3 becomes
  // 3.00 and 12.345 becomes 12.35. A count of -1 is shown as it came.
  const std::string full = R"({"namespace":"docs",
      "documents":{"in_memory":10,"in_storage":-1},"memory":{"vectors_mb":3},
      "storage":{"db_mb":12.345},"config":{"embed_dim":384}})";
  // In the unusable row 9223372036854775808 is one more than a signed 64-bit integer holds, "3" is
  // a string and 384.0 is not an integer. The Documents heading appears for any object, even an
  // empty one, while the Memory and Config headings vanish together with their sole line.
  run_cases({
      {.name = "namespace defaults to default and is always sent",
       .args = {"stats"},
       .result = "{}",
       .method = "stats",
       .params = R"({"namespace":"default"})",
       .out = "Namespace: default\n\n\n\n"},
      {.name = "the namespace shown is the result's",
       .args = {"-n", "docs", "stats"},
       .result = R"({"namespace":"other","documents":{}})",
       .method = "stats",
       .params = R"({"namespace":"docs"})",
       .out = "Namespace: other\nDocuments:\n\n\n\n"},
      {.name = "every section",
       .args = {"stats", "-n", "docs"},
       .result = full,
       .method = "stats",
       .params = R"({"namespace":"docs"})",
       .out = "Namespace: docs\n"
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
      {.name = "unusable values drop their lines",
       .args = {"stats"},
       .result = R"({"documents":{"in_storage":9223372036854775808},"memory":{"vectors_mb":"3"},
                     "storage":[1],"config":{"embed_dim":384.0}})",
       .method = "stats",
       .params = R"({"namespace":"default"})",
       .out = "Namespace: default\nDocuments:\n\n\n\n"},
      {.name = "a service error prints no partial report",
       .args = {"-n", "nope", "stats"},
       .reply = Reply::error(-32000, "namespace not found: nope", R"({"name":"nope"})"),
       .method = "stats",
       .params = R"({"namespace":"nope"})",
       .err = "Error: RPC error -32000: namespace not found: nope (data: {\"name\":\"nope\"})\n",
       .status = 1},
  });
}

}  // namespace
}  // namespace vexa_cli::testing
