/*
 * Tests embedding a text and listing, creating and deleting namespaces, again by comparing
 * complete output and the exact request. Small replies are written out in the tables, while long
 * ones are built by a helper whose values follow their index, so the expected lines are easy to
 * derive. Fields that are absent fall back to defaults, but an embeddings or created field of the
 * wrong type makes the command fail with status 1. None of these commands sends the global -n
 * namespace.
 */
#include "command_cases.hpp"

namespace vexa_cli::testing {
namespace {

using test_support::Reply;

// A result whose one embedding holds `count` values 0.5, 1.5, 2.5, ...
std::string embedding_of(int count) {
  // For a count of 2 the text is
  // {"precision":"f32","dimensions":2,"embeddings":[{"values":[0.5,1.5]}]}. It stays on one line,
  // which the column arithmetic in LargeEmbedding relies on.
  std::string result = R"({"precision":"f32","dimensions":)";
  result.append(std::to_string(count)).append(R"(,"embeddings":[{"values":[)");
  for (int i = 0; i < count; ++i) {
    if (i > 0) result += ',';
    result.append(std::to_string(i)).append(".5");
  }
  return result.append("]}]}");
}

// The text is sent as a one-element texts array, even when it is empty.
TEST(EmbedNamespaceCommandsTest, Embed) {
  // Values appear as they were written in the reply, so -1.5e-7 and 7 are not reformatted. The
  // "First 10 values" header depends on there being an embedding, not on its length: it is printed
  // for an empty values array but not for an empty embeddings array. Dimensions is the field from
  // the result rather than a count, so 384 can appear with no embeddings at all.
  run_cases({
      {.name = "one text, never a namespace",
       .args = {"-n", "docs", "embed", "hello world"},
       .result =
           R"({"precision":"int8","dimensions":3,"embeddings":[{"values":[0.25,-1.5e-7,7]}]})",
       .method = "embed",
       .params = R"({"texts":["hello world"]})",
       .out = "Precision:   int8\n"
              "Dimensions:  3\n"
              "First 10 values:\n"
              "  [ 0] 0.25\n"
              "  [ 1] -1.5e-7\n"
              "  [ 2] 7\n"},
      {.name = "empty result",
       .args = {"embed", ""},
       .result = "{}",
       .method = "embed",
       .params = R"({"texts":[""]})",
       .out = "Precision:   ?\nDimensions:  0\n"},
      {.name = "the first ten of 384",
       .args = {"embed", "x"},
       .result = embedding_of(384),
       .method = "embed",
       .params = R"({"texts":["x"]})",
       .out = "Precision:   f32\n"
              "Dimensions:  384\n"
              "First 10 values:\n"
              "  [ 0] 0.5\n  [ 1] 1.5\n  [ 2] 2.5\n  [ 3] 3.5\n  [ 4] 4.5\n"
              "  [ 5] 5.5\n  [ 6] 6.5\n  [ 7] 7.5\n  [ 8] 8.5\n  [ 9] 9.5\n"},
      {.name = "no values",
       .args = {"embed", "x"},
       .result = R"({"embeddings":[{"values":[]}]})",
       .method = "embed",
       .params = R"({"texts":["x"]})",
       .out = "Precision:   ?\nDimensions:  0\nFirst 10 values:\n"},
      {.name = "no embeddings",
       .args = {"embed", "x"},
       .result = R"({"embeddings":[],"dimensions":384})",
       .method = "embed",
       .params = R"({"texts":["x"]})",
       .out = "Precision:   ?\nDimensions:  384\n"},
      {.name = "embeddings of the wrong type",
       .args = {"embed", "x"},
       .result = R"({"embeddings":{}})",
       .method = "embed",
       .params = R"({"texts":["x"]})",
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: map, "
              "expected a sequence\n",
       .status = 1},
  });
}

// An embedding this large is checked in pieces on the worker pool's threads.
TEST(EmbedNamespaceCommandsTest, LargeEmbedding) {
  // Serves both cases: sent whole it must succeed, and with one bad number in the middle it must
  // fail at the exact position.
  const std::string large = embedding_of(1000000);
  run_case({.name = "a million values",
            .args = {"embed", "x"},
            .result = large,
            .method = "embed",
            .params = R"({"texts":["x"]})",
            .out = "Precision:   f32\n"
                   "Dimensions:  1000000\n"
                   "First 10 values:\n"
                   "  [ 0] 0.5\n  [ 1] 1.5\n  [ 2] 2.5\n  [ 3] 3.5\n  [ 4] 4.5\n"
                   "  [ 5] 5.5\n  [ 6] 6.5\n  [ 7] 7.5\n  [ 8] 8.5\n  [ 9] 9.5\n"});
  // The text expected before the result in the reply. Its length has to be added because the error
  // column counts from the start of the whole response.
  const std::string envelope = R"({"jsonrpc":"2.0","result":)";
  // The first comma at or after the middle, so the insertion falls between two values and not
  // inside one.
  const std::size_t at = large.find(',', large.size() / 2);
  // Putting 01 after the comma turns a value such as 7.5 into 017.5, which JSON forbids. The comma
  // is at zero-based offset at, so in one-based columns it is envelope.size() + at + 1, the zero
  // is one further and the 1 after it is at + 3, where the error is reported. Nothing is printed
  // on stdout, although the first ten values are valid.
  run_case({.name = "a leading zero half way",
            .args = {"embed", "x"},
            .result = large.substr(0, at + 1) + "01" + large.substr(at + 1),
            .method = "embed",
            .params = R"({"texts":["x"]})",
            .err = "Error: Deserialization error: Failed to parse response: invalid number at "
                   "line 1 column " +
                   std::to_string(envelope.size() + at + 3) + "\n",
            .status = 1});
}

// One malformed entry does not fail the list. A doc_count of 2.5 is not an integer and shows as 0,
// and the bare string "loose" still gets a line, made of defaults. An empty list and a missing one
// give the same message.
TEST(EmbedNamespaceCommandsTest, NamespaceList) {
  run_cases({
      {.name = "entries in the service's order",
       .args = {"ns-list", "-n", "ignored"},
       .result = R"({"namespaces":[{"name":"docs","doc_count":12,"storage_bytes":4096},
                                   {"doc_count":2.5},"loose",{"name":"b","storage_bytes":7}]})",
       .method = "namespace.list",
       .params = "{}",
       .out = "Namespaces:\n"
              "  docs (12 docs, 4096 bytes)\n"
              "  ? (0 docs, 0 bytes)\n"
              "  ? (0 docs, 0 bytes)\n"
              "  b (0 docs, 7 bytes)\n"},
      {.name = "none",
       .args = {"ns-list"},
       .result = R"({"namespaces":[]})",
       .method = "namespace.list",
       .params = "{}",
       .out = "No namespaces found.\n"},
      {.name = "absent",
       .args = {"ns-list"},
       .result = "{}",
       .method = "namespace.list",
       .params = "{}",
       .out = "No namespaces found.\n"},
  });
}

// The name comes from the positional argument, so -n x has no effect on ns-create docs.
TEST(EmbedNamespaceCommandsTest, NamespaceCreateAndDelete) {
  // A missing created field means the namespace already exists, which is not an error. When a
  // delete finds nothing, the name shown is the one in the result, Docs for a typed docs, but a
  // result without a name falls back to the typed one. A missing docs_removed prints as 0. A
  // refusal by the service goes to stderr with status 1.
  run_cases({
      {.name = "created",
       .args = {"ns-create", "docs"},
       .result = R"({"created":true,"name":"docs"})",
       .method = "namespace.create",
       .params = R"({"name":"docs"})",
       .out = "Namespace 'docs' created.\n"},
      {.name = "already there, typed name shown",
       .args = {"-n", "x", "ns-create", "docs"},
       .result = "{}",
       .method = "namespace.create",
       .params = R"({"name":"docs"})",
       .out = "Namespace 'docs' already exists.\n"},
      {.name = "created as a string fails decoding",
       .args = {"ns-create", "docs"},
       .result = R"({"created":"yes"})",
       .method = "namespace.create",
       .params = R"({"name":"docs"})",
       .err = "Error: Deserialization error: Failed to deserialize result: invalid type: "
              "string \"yes\", expected a boolean\n",
       .status = 1},
      {.name = "deleted",
       .args = {"ns-delete", "docs"},
       .result = R"({"deleted":true,"name":"docs","docs_removed":12})",
       .method = "namespace.delete",
       .params = R"({"name":"docs"})",
       .out = "Namespace 'docs' deleted (12 docs removed).\n"},
      {.name = "deleted without a count",
       .args = {"ns-delete", "docs"},
       .result = R"({"deleted":true})",
       .method = "namespace.delete",
       .params = R"({"name":"docs"})",
       .out = "Namespace 'docs' deleted (0 docs removed).\n"},
      {.name = "not there is a normal outcome",
       .args = {"ns-delete", "docs"},
       .result = R"({"deleted":false,"name":"Docs"})",
       .method = "namespace.delete",
       .params = R"({"name":"docs"})",
       .out = "Namespace 'Docs' not found.\n"},
      {.name = "a refusal",
       .args = {"ns-delete", "default"},
       .reply = Reply::error(-32602, "cannot delete the default namespace"),
       .method = "namespace.delete",
       .params = R"({"name":"default"})",
       .err = "Error: RPC error -32602: cannot delete the default namespace\n",
       .status = 1},
  });
}

}  // namespace
}  // namespace vexa_cli::testing
