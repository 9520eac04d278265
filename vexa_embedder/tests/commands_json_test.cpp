// VEXA_OUTPUT=json: every service command prints its answer's result as compact JSON on one
// line, with the service's own bytes for strings and numbers, and fails as the reports do.

#include "command_cases.hpp"

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// Held in the type of a case's env member, so that json() can assign it whole.
const std::map<std::string, std::optional<std::string>> kJson{{"VEXA_OUTPUT", "json"}};

// `c` with VEXA_OUTPUT=json.
CommandCase json(CommandCase c) {
  // Assignment replaces the whole map, so a case that needs a further variable would lose it here
  // and has to set its env by hand, VEXA_OUTPUT included.
  c.env = kJson;
  return c;
}

// The answers are loosely spaced and the expected lines exact, so a printer that parsed and
// rewrote values would be caught. In the stats row 1.50E+2 must not turn into 150, 384.0 keeps its
// fraction and -0 its sign. In the health row the two spaces and the escaped tab inside the string
// stay, since only white space between tokens is dropped.
TEST(JsonOutputTest, EveryCommandPrintsItsResult) {
  // Without -n the params differ by command: stats sends the namespace default itself, while
  // search, add and clear leave the member out. Raw literals do not turn \n into a line feed, so
  // some rows append it as a separate literal, and the ns-list answer holds a backslash and an n
  // that must come out as they went in. Clear runs with --force, so no prompt is involved.
  run_cases({
      json({.name = "health: white space of every kind outside strings goes, none inside",
            .args = {"health"},
            .result = " {\n\t\"status\" : \"ok  \\t fine\",\r\n  \"doc_count\": 42 } ",
            .method = "health",
            .params = "{}",
            .out = "{\"status\":\"ok  \\t fine\",\"doc_count\":42}\n"}),
      json({.name = "stats: numbers keep their digits, unknown members stay",
            .args = {"stats"},
            .result = R"({"namespace": "default", "memory": {"vectors_mb": 1.50E+2},
                          "config": {"embed_dim": 384.0}, "extra": [ -0, 1e-7 ]})",
            .method = "stats",
            .params = R"({"namespace":"default"})",
            .out = R"({"namespace":"default","memory":{"vectors_mb":1.50E+2},)"
                   R"("config":{"embed_dim":384.0},"extra":[-0,1e-7]})"
                   "\n"}),
      json({.name = "embed: every value, not the first ten",
            .args = {"embed", "hi"},
            .result = R"({"dimensions": 12, "precision": "f32", "embeddings": [{"values":
                          [0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2]}]})",
            .method = "embed",
            .params = R"({"texts":["hi"]})",
            .out = R"({"dimensions":12,"precision":"f32","embeddings":[{"values":)"
                   R"([0.1,0.2,0.3,0.4,0.5,0.6,0.7,0.8,0.9,1.0,1.1,1.2]}]})"
                   "\n"}),
      json({.name = "search: escapes and raw UTF-8 as sent",
            .args = {"-n", "docs", "search", "q", "-k", "2"},
            .result = "{\"hits\": [ {\"id\": \"a \\\" \\\\\", \"score\": 0.5},"
                      " {\"id\": \"caf\xC3\xA9 \\u00e9\"} ], \"namespace\": \"docs\"}",
            .method = "search",
            .params = R"({"query":"q","top_k":2,"namespace":"docs"})",
            .out = "{\"hits\":[{\"id\":\"a \\\" \\\\\",\"score\":0.5},"
                   "{\"id\":\"caf\xC3\xA9 \\u00e9\"}],\"namespace\":\"docs\"}\n"}),
      json({.name = "search: no hits is an answer too",
            .args = {"search", "q"},
            .result = R"({ "hits": [ ] })",
            .method = "search",
            .params = R"({"query":"q","top_k":10})",
            .out = "{\"hits\":[]}\n"}),
      json({.name = "add",
            .args = {"add", "a1", "hello"},
            .result = R"({ "added": 1, "namespace": "default", "total": 5 })",
            .method = "index.add",
            .params = R"({"docs":[{"id":"a1","text":"hello"}]})",
            .out = "{\"added\":1,\"namespace\":\"default\",\"total\":5}\n"}),
      json({.name = "delete",
            .args = {"delete", "a1"},
            .result = R"({ "deleted": false })",
            .method = "index.delete",
            .params = R"({"id":"a1"})",
            .out = "{\"deleted\":false}\n"}),
      json({.name = "count",
            .args = {"-n", "docs", "count"},
            .result = R"({ "count": 3, "namespace": "docs" })",
            .method = "index.count",
            .params = R"({"namespace":"docs"})",
            .out = "{\"count\":3,\"namespace\":\"docs\"}\n"}),
      json({.name = "clear --force",
            .args = {"clear", "--force"},
            .result = R"({ "cleared": true, "namespace": "default" })",
            .method = "index.clear",
            .params = "{}",
            .out = "{\"cleared\":true,\"namespace\":\"default\"}\n"}),
      json({.name = "rerank: the bare array",
            .args = {"rerank", "q", R"([{"id":"a","text":"x"}])"},
            .result = R"([ {"id": "a", "score": 0.75}, 7 ])",
            .method = "rerank",
            .params = R"({"query":"q","docs":[{"id":"a","text":"x"}],"top_k":10})",
            .out = "[{\"id\":\"a\",\"score\":0.75},7]\n"}),
      json({.name = "corpus-download: the progress line goes to standard error",
            .args = {"corpus-download"},
            .result = R"({ "status": "ok", "count": 2, "timing": {"download_ms": 1500} })",
            .method = "corpus.download",
            .params = "{}",
            .out = "{\"status\":\"ok\",\"count\":2,\"timing\":{\"download_ms\":1500}}\n",
            .err = "Downloading TriviaQA corpus...\n"}),
      json({.name = "corpus-stats",
            .args = {"corpus-stats"},
            .result = R"({ "count": 2, "size_mb": 12.345 })",
            .method = "corpus.stats",
            .params = "{}",
            .out = "{\"count\":2,\"size_mb\":12.345}\n"}),
      json({.name = "corpus-load: the progress line goes to standard error",
            .args = {"corpus-load", "-c", "5"},
            .result = R"({ "loaded": 5, "quality_level": 2 })",
            .method = "corpus.load",
            .params = R"({"count":5})",
            .out = "{\"loaded\":5,\"quality_level\":2}\n",
            .err = "Loading corpus (5 documents)...\n"}),
      json({.name = "benchmark: the progress line goes to standard error",
            .args = {"benchmark", "-k", "3"},
            .result = R"({ "queries": 1, "results": [ {"query": "who wrote hamlet"} ] })",
            .method = "corpus.benchmark",
            .params = R"({"top_k":3})",
            .out = "{\"queries\":1,\"results\":[{\"query\":\"who wrote hamlet\"}]}\n",
            .err = "Running benchmark (top_k=3)...\n"}),
      json({.name = "ns-list: a name holding a line feed stays one escaped string",
            .args = {"ns-list"},
            .result = R"({ "namespaces": [ {"name": "two\nlines", "doc_count": 1} ] })",
            .method = "namespace.list",
            .params = "{}",
            .out = "{\"namespaces\":[{\"name\":\"two\\nlines\",\"doc_count\":1}]}\n"}),
      json({.name = "ns-create",
            .args = {"ns-create", "docs"},
            .result = R"({ "created": true, "name": "docs" })",
            .method = "namespace.create",
            .params = R"({"name":"docs"})",
            .out = "{\"created\":true,\"name\":\"docs\"}\n"}),
      json({.name = "ns-delete",
            .args = {"ns-delete", "docs"},
            .result = R"({ "deleted": true, "docs_removed": 4, "name": "docs" })",
            .method = "namespace.delete",
            .params = R"({"name":"docs"})",
            .out = "{\"deleted\":true,\"docs_removed\":4,\"name\":\"docs\"}\n"}),
  });
}

// JSON output still decodes the result into the command's record before anything is written, so
// well-formed JSON is not enough. Compare two numbers: 384.0 passes as embed_dim in the stats row
// above, but 12.0 as doc_count fails because an i64 is expected there. Failures stay plain text on
// standard error, not a JSON object on standard output.
TEST(JsonOutputTest, FailuresAreTheReportsOwn) {
  // In the first two rows the call succeeds and the fault is found afterwards; the last two get an
  // error answer, whose code and message are shown as received. For corpus-load the progress line
  // is out before the answer arrives, so it stands ahead of the error in the same stream. Without
  // -c the count sent and shown is 10000.
  run_cases({
      json({.name = "a result that does not fit its record fails decoding, nothing printed",
            .args = {"health"},
            .result = R"({"doc_count":12.0})",
            .method = "health",
            .params = "{}",
            .err = "Error: Deserialization error: Failed to deserialize result: invalid type: "
                   "floating point `12.0`, expected i64\n",
            .status = 1}),
      json({.name = "rerank: an object instead of the array",
            .args = {"rerank", "q", "[]"},
            .result = R"({"results":[]})",
            .method = "rerank",
            .params = R"({"query":"q","docs":[],"top_k":10})",
            .err = "Error: Deserialization error: Failed to deserialize result: invalid type: "
                   "map, expected a sequence\n",
            .status = 1}),
      json({.name = "a service error",
            .args = {"count"},
            .reply = Reply::error(-32601, "Method not found"),
            .method = "index.count",
            .params = "{}",
            .err = "Error: RPC error -32601: Method not found\n",
            .status = 1}),
      json({.name = "the progress line stays where it went when the call fails",
            .args = {"corpus-load"},
            .reply = Reply::error(-32000, "no corpus"),
            .method = "corpus.load",
            .params = R"({"count":10000})",
            .err = "Loading corpus (10000 documents)...\nError: RPC error -32000: no corpus\n",
            .status = 1}),
  });
}

// The report mode writes this prompt to standard output; here it moves to standard error, so that
// a reader of the output gets JSON or nothing. The declined row names no method because the
// question is asked before the request is sent.
TEST(JsonOutputTest, ClearAsksOnStandardError) {
  // There is no line feed at the end, so with piped input the word Cancelled follows on the same
  // line.
  const std::string prompt = "Are you sure you want to clear all documents? [y/N] ";
  run_cases({
      json({.name = "confirmed",
            .args = {"clear"},
            .result = R"({"cleared": true})",
            .method = "index.clear",
            .params = "{}",
            .out = "{\"cleared\":true}\n",
            .err = prompt,
            .input = "y\n"}),
      json({.name = "declined: nothing on standard output, nothing sent",
            .args = {"clear"},
            .err = prompt + "Cancelled.\n",
            .input = "n\n"}),
  });
}

// The value is compared exactly, without folding case or trimming: a space before json or after
// text is refused. A mistyped setting thus ends with status 1 instead of quietly giving the
// report.
TEST(JsonOutputTest, AnyOtherValueFailsBeforeAnythingIsSent) {
  // The loop variable is a std::string, not auto, because a list of literals yields char pointers,
  // and two of those cannot be joined with +.
  for (const std::string value : {"JSON", "xml", " json", "text "}) {
    // The quotes around the value in the message keep a stray space visible, as in ' json'.
    run_case({.name = "VEXA_OUTPUT=" + value,
              .args = {"health"},
              .err = "Error: invalid VEXA_OUTPUT '" + value + "': expected text or json\n",
              .status = 1,
              .env = {{"VEXA_OUTPUT", value}}});
  }
  // An empty value is no error but selects the report, just as text does. The answer holds no
  // namespace, so the report line names default.
  for (const std::string value : {"", "text"}) {
    run_case({.name = "VEXA_OUTPUT='" + value + "' is the report",
              .args = {"count"},
              .result = R"({"count": 3})",
              .method = "index.count",
              .params = "{}",
              .out = "Document count in 'default': 3\n",
              .env = {{"VEXA_OUTPUT", value}}});
  }
}

}  // namespace
}  // namespace vexa_cli::testing
