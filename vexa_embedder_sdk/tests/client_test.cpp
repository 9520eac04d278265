/*
 * Drives the embedding client end to end against a scripted peer on a socket, checking the request
 * text it writes and how it decodes or fails on the replies. A test queues replies on its peer,
 * then hands an operation to `call`, which connects a new client, runs the operation as a
 * coroutine and gives back its result or lets its exception through. Replies must be queued before
 * `call`, and `peer.requests()` is read after it. The larger tests are tables of cases whose
 * lambdas make one client call each.
 */
#include <vexa_embedder_sdk/lib/client.hpp>

#include <openrpc/error/open_rpc_error.hpp>
#include <test_support/run_coroutine.hpp>
#include <test_support/test_peer.hpp>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/value.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::Reply;
using test_support::TestPeer;
using vexa_embedder_sdk::JsonValues;
using vexa_embedder_sdk::VexaEmbedderClient;
template <class T>
using Task = boost::asio::awaitable<T>;

using test_support::run;

// Connects to `path` and runs `op` with the client.
template <class R>
Task<R> with_client(std::string path, std::function<Task<R>(VexaEmbedderClient&)> op) {
  // The client lives in this coroutine's frame, so the reference handed to `op` stays valid across
  // each suspension until `op` has finished.
  VexaEmbedderClient client = co_await VexaEmbedderClient::connect_socket(std::move(path));
  co_return co_await op(client);
}

// `R` can't be deduced from a lambda, because a lambda is not itself a `std::function`; callers
// therefore spell it out, as in `call<void>` or `call<std::int64_t>`.
template <class R>
R call(TestPeer& peer, std::function<Task<R>(VexaEmbedderClient&)> op) {
  // `with_client` takes its parameters by value, so the path and the operation, with whatever the
  // lambda captured, are held in the coroutine frame while it runs.
  return run(with_client<R>(peer.socket_path(), std::move(op)));
}

// Builds the exact body expected on the wire, key order included: `request_body("health", "{}")`
// gives `{"jsonrpc":"2.0","method":"health","params":{},"id":1}`. `params` is pasted in unescaped,
// so it must already be JSON text. The default id fits the first call of a new client.
std::string request_body(const std::string& method, const std::string& params, int id = 1) {
  return R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":)" +
         std::to_string(id) + "}";
}

// Lets a case mix literals of different types in one list, since each element converts to a JSON
// value on its own.
JsonValues values(std::initializer_list<boost::json::value> list) {
  return JsonValues(list);
}

// One row of the request table: the call to make and the method and params text it must produce.
struct ParamsCase {
  const char* name;
  std::function<Task<void>(VexaEmbedderClient&)> call;
  std::string method;
  std::string params;
  // An empty object decodes into each result record because their fields are all optional. The
  // "rerank" rows override it with `[]`, as that result is a bare array and an object would fail
  // to decode.
  std::string result = "{}";
};

// Compares whole bodies as text, so a change in key order, or an empty optional written as null
// instead of left out, fails here.
TEST(VexaEmbedderClientTest, EachOperationSendsItsMethodAndParams) {
  using C = VexaEmbedderClient;
  std::map<std::string, std::string> filters{{"lang", "en"}};
  const ParamsCase cases[] = {
      {"embed",
       [](C& c) -> Task<void> {
         std::vector<std::string> texts{"hello"};
         co_await c.embed(std::move(texts));
       },
       "embed", R"({"texts":["hello"]})"},
      {"embed none", [](C& c) -> Task<void> { co_await c.embed(std::vector<std::string>()); },
       "embed", R"({"texts":[]})"},
      {"search query only",
       [](C& c) -> Task<void> {
         // The four unset optionals must leave no trace in the params, which hold the query alone.
         co_await c.search("q", std::nullopt, std::nullopt, std::nullopt, std::nullopt);
       },
       "search", R"({"query":"q"})"},
      {"search every field",
       [filters](C& c) -> Task<void> { co_await c.search("q \"x\"", -3, "docs", true, filters); },
       "search",
       R"({"query":"q \"x\"","top_k":-3,"namespace":"docs","use_reranker":true,"filters":{"lang":"en"}})"},
      {"rerank",
       [](C& c) -> Task<void> {
         // Documents pass through as arbitrary JSON: a number, a string, a null (`nullptr`) and an
         // object, whose keys keep their insertion order.
         auto docs = values({boost::json::value(1), "two", nullptr,
                             boost::json::object{{"id", "a"}, {"text", "t"}}});
         // Zero is a set value, not an absent one, so `"top_k":0` must be written.
         co_await c.rerank("q", std::move(docs), 0);
       },
       "rerank", R"({"query":"q","docs":[1,"two",null,{"id":"a","text":"t"}],"top_k":0})", "[]"},
      {"rerank without top_k",
       [](C& c) -> Task<void> { co_await c.rerank("", JsonValues(), std::nullopt); }, "rerank",
       R"({"query":"","docs":[]})", "[]"},
      {"index.add",
       [](C& c) -> Task<void> {
         auto docs = values({boost::json::object{{"id", "a1"}, {"text", "hi"}}});
         co_await c.index_add(std::move(docs), std::nullopt);
       },
       "index.add", R"({"docs":[{"id":"a1","text":"hi"}]})"},
      {"index.add namespace",
       [](C& c) -> Task<void> { co_await c.index_add(JsonValues(), "docs"); }, "index.add",
       R"({"docs":[],"namespace":"docs"})"},
      {"index.delete", [](C& c) -> Task<void> { co_await c.index_delete("a1", std::nullopt); },
       "index.delete", R"({"id":"a1"})"},
      {"index.delete namespace", [](C& c) -> Task<void> { co_await c.index_delete("a1", "docs"); },
       "index.delete", R"({"id":"a1","namespace":"docs"})"},
      {"index.clear", [](C& c) -> Task<void> { co_await c.index_clear(std::nullopt); },
       "index.clear", "{}"},
      {"index.clear namespace", [](C& c) -> Task<void> { co_await c.index_clear("docs"); },
       "index.clear", R"({"namespace":"docs"})"},
      {"index.count", [](C& c) -> Task<void> { co_await c.index_count(std::nullopt); },
       "index.count", "{}"},
      {"index.count namespace", [](C& c) -> Task<void> { co_await c.index_count(""); },
       "index.count", R"({"namespace":""})"},
      {"namespace.create", [](C& c) -> Task<void> { co_await c.namespace_create("n1"); },
       "namespace.create", R"({"name":"n1"})"},
      {"namespace.delete", [](C& c) -> Task<void> { co_await c.namespace_delete("n1"); },
       "namespace.delete", R"({"name":"n1"})"},
      {"namespace.list", [](C& c) -> Task<void> { co_await c.namespace_list(); }, "namespace.list",
       "{}"},
      {"stats", [](C& c) -> Task<void> { co_await c.stats(std::nullopt); }, "stats", "{}"},
      {"stats namespace", [](C& c) -> Task<void> { co_await c.stats("default"); }, "stats",
       R"({"namespace":"default"})"},
      {"health", [](C& c) -> Task<void> { co_await c.health(); }, "health", "{}"},
      {"corpus.download", [](C& c) -> Task<void> { co_await c.corpus_download(); },
       "corpus.download", "{}"},
      {"corpus.stats", [](C& c) -> Task<void> { co_await c.corpus_stats(); }, "corpus.stats", "{}"},
      {"corpus.load", [](C& c) -> Task<void> { co_await c.corpus_load(-5, std::nullopt); },
       "corpus.load", R"({"count":-5})"},
      {"corpus.load every field", [](C& c) -> Task<void> { co_await c.corpus_load(0, "t"); },
       "corpus.load", R"({"count":0,"namespace":"t"})"},
      {"corpus.load nothing",
       [](C& c) -> Task<void> { co_await c.corpus_load(std::nullopt, std::nullopt); },
       "corpus.load", "{}"},
      {"corpus.benchmark queries unset",
       [](C& c) -> Task<void> { co_await c.corpus_benchmark(std::nullopt, 10, std::nullopt); },
       "corpus.benchmark", R"({"top_k":10})"},
      {"corpus.benchmark queries null",
       [](C& c) -> Task<void> {
         // An empty inner optional fills the outer one, so `queries` counts as set and is written
         // as null. Passing `std::nullopt`, as in the case before, leaves the outer one empty and
         // drops the key.
         co_await c.corpus_benchmark(std::optional<JsonValues>(), std::nullopt, "t");
       },
       "corpus.benchmark", R"({"queries":null,"namespace":"t"})"},
      {"corpus.benchmark queries list",
       [](C& c) -> Task<void> {
         auto queries = values({"who", 2.5});
         // With both optionals filled, the list itself is written.
         co_await c.corpus_benchmark(std::optional<JsonValues>(std::move(queries)), 1, "t");
       },
       "corpus.benchmark", R"({"queries":["who",2.5],"top_k":1,"namespace":"t"})"},
  };
  for (const ParamsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new peer, and through `call` a new client, for each case keeps the request count at one
    // and the id at 1.
    TestPeer peer;
    peer.push(Reply::result(c.result));
    // The decoded result is dropped, but decoding still happens: a reply of the wrong shape would
    // throw out of the test.
    call<void>(peer, c.call);
    // Must be fatal, since the next lines index the first request. It also shows that the
    // connection proof in `connect_socket` is not recorded as a request.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].body, request_body(c.method, c.params));
    // The 19 characters are the request line's 18 plus the carriage return, which proves that
    // nothing follows the HTTP version.
    EXPECT_EQ(peer.requests()[0].head.substr(0, 19), "POST /rpc HTTP/1.1\r");
  }
}

// Both calls share one client, so the ids must count up, 1 then 2, rather than start again.
TEST(VexaEmbedderClientTest, CallsInSequenceNumberTheirRequests) {
  TestPeer peer;
  peer.push(Reply::result(R"({"status":"ok"})"));
  peer.push(Reply::result(R"({"count":3})"));
  auto count = call<std::int64_t>(peer, [](VexaEmbedderClient& c) -> Task<std::int64_t> {
    co_await c.health();
    auto counted = co_await c.index_count(std::nullopt);
    // A missing count would come back as -1 and so can't pass for the expected 3.
    co_return counted.count.value_or(-1);
  });
  EXPECT_EQ(count, 3);
  ASSERT_EQ(peer.requests().size(), 2u);
  EXPECT_EQ(peer.requests()[0].body, request_body("health", "{}", 1));
  EXPECT_EQ(peer.requests()[1].body, request_body("index.count", "{}", 2));
}

// Replies are queued in the order of the calls below: health, corpus stats, stats, rerank.
TEST(VexaEmbedderClientTest, ResultsDecodeTolerantly) {
  TestPeer peer;
  peer.push(Reply::result(
      R"({"doc_count":null,"status":"ok","unknown":{"deep":[1,2,{"x":null}]},"models_loaded":true})"));
  // The integer 3 must be accepted for a double field, and the count is the largest signed 64-bit
  // value, which must survive without rounding.
  peer.push(Reply::result(R"({"size_mb":3,"count":9223372036854775807,"db_path":null})"));
  peer.push(Reply::result(R"({"documents":"any","memory":[1],"config":null,"storage":{"a":1}})"));
  peer.push(Reply::result(R"([{"id":"b"},3,"x",null,[]])"));
  call<void>(peer, [](VexaEmbedderClient& c) -> Task<void> {
    auto health = co_await c.health();
    // Tests presence, not value: a null reads as absent, just like the key missing for
    // `reranker_available`.
    EXPECT_FALSE(health.doc_count);
    EXPECT_EQ(health.status, "ok");
    // Comparing with `true` requires the field to be both present and true; testing the optional
    // alone would also accept a present false.
    EXPECT_EQ(health.models_loaded, true);
    EXPECT_FALSE(health.reranker_available);

    auto corpus = co_await c.corpus_stats();
    EXPECT_EQ(corpus.size_mb, 3.0);
    EXPECT_EQ(corpus.count, INT64_MAX);
    EXPECT_FALSE(corpus.db_path);

    auto stats = co_await c.stats("default");
    // These fields take JSON of any kind, here a string and an array, and are compared by content
    // with parsed values.
    EXPECT_EQ(stats.documents, boost::json::value("any"));
    EXPECT_EQ(stats.memory, boost::json::value(boost::json::array{1}));
    EXPECT_FALSE(stats.config);
    EXPECT_TRUE(stats.storage);

    auto reranked = co_await c.rerank("q", JsonValues(), 2);
    // Iteration yields each element's JSON text, so the null shows up as the four characters
    // `null`.
    const std::vector<std::string_view> elements(reranked.begin(), reranked.end());
    // The size is checked first, so the indexing is not reached on a shorter list.
    EXPECT_TRUE(elements.size() == 5 && elements[0].front() == '{' && elements[3] == "null");
  });
}

struct DecodeFailure {
  const char* name;
  std::function<Task<void>(VexaEmbedderClient&)> call;
  const char* result;
  std::string text;  // the start of the error's display text
};

// Tolerance ends at types: a present, non-null field must have the declared kind. Integers may not
// be written as `12.0` or `1e3`, 9223372036854775808 is one past the signed maximum, and a known
// key may not appear twice.
TEST(VexaEmbedderClientTest, ResultsOfTheWrongShapeFailDecoding) {
  using C = VexaEmbedderClient;
  const std::string prefix = "Deserialization error: Failed to deserialize result: ";
  const DecodeFailure cases[] = {
      {"integer given as 12.0", [](C& c) -> Task<void> { co_await c.health(); },
       R"({"doc_count":12.0})", prefix + "invalid type: floating point `12.0`, expected i64"},
      {"integer in exponent form", [](C& c) -> Task<void> { co_await c.index_count("n"); },
       R"({"count":1e3})", prefix + "invalid type: floating point `1000.0`, expected i64"},
      {"integer above the signed range", [](C& c) -> Task<void> { co_await c.index_count("n"); },
       R"({"count":9223372036854775808})", prefix + "invalid value: integer"},
      {"string given as a number", [](C& c) -> Task<void> { co_await c.health(); },
       R"({"status":1})", prefix + "invalid type: integer `1`, expected a string"},
      {"rerank answered with an object",
       [](C& c) -> Task<void> { co_await c.rerank("q", JsonValues(), 1); }, R"({"results":[]})",
       prefix + "invalid type: map, expected a sequence"},
      {"hits not an array",
       [](C& c) -> Task<void> {
         co_await c.search("q", 1, std::nullopt, std::nullopt, std::nullopt);
       },
       R"({"hits":{"id":"a"}})", prefix + "invalid type: map, expected a sequence"},
      {"embeddings an object",
       [](C& c) -> Task<void> {
         std::vector<std::string> texts{"t"};
         co_await c.embed(std::move(texts));
       },
       R"({"embeddings":{}})", prefix + "invalid type: map, expected a sequence"},
      {"namespaces a string", [](C& c) -> Task<void> { co_await c.namespace_list(); },
       R"({"namespaces":"default"})",
       prefix + "invalid type: string \"default\", expected a sequence"},
      {"created a string", [](C& c) -> Task<void> { co_await c.namespace_create("n"); },
       R"({"created":"yes"})", prefix + "invalid type: string \"yes\", expected a boolean"},
      {"benchmark results not an array",
       [](C& c) -> Task<void> { co_await c.corpus_benchmark(std::nullopt, 1, std::nullopt); },
       R"({"results":5})", prefix + "invalid type: integer `5`, expected a sequence"},
      {"result not an object", [](C& c) -> Task<void> { co_await c.corpus_stats(); }, R"([1])",
       prefix + "invalid type: sequence, expected struct CorpusStatsOutput"},
      {"a key given twice", [](C& c) -> Task<void> { co_await c.health(); },
       R"({"status":"a","status":"b"})", prefix + "duplicate field `status`"},
  };
  for (const DecodeFailure& c : cases) {
    SCOPED_TRACE(c.name);
    TestPeer peer;
    peer.push(Reply::result(c.result));
    try {
      call<void>(peer, c.call);
      // Reached only when nothing was thrown; it records the failure without throwing, so the
      // remaining cases still run.
      ADD_FAILURE() << "decoding succeeded";
    } catch (const openrpc::OpenRpcError& e) {
      EXPECT_EQ(e.kind(), openrpc::OpenRpcError::Kind::Deserialization);
      // Only the start is compared, which leaves the rest of the message free; the full text is
      // printed on a mismatch.
      EXPECT_EQ(std::string(e.what()).substr(0, c.text.size()), c.text) << e.what();
    }
  }
}

// The code, message and data of a JSON-RPC error must all reach the caller, and the display text,
// compared in full here, joins the three.
TEST(VexaEmbedderClientTest, ServiceErrorsComeBackUnchanged) {
  TestPeer peer;
  peer.push(Reply::error(-32602, "namespace not found: x", R"({"ns":"x"})"));
  try {
    call<void>(peer, [](VexaEmbedderClient& c) -> Task<void> { co_await c.index_count("x"); });
    ADD_FAILURE() << "the call succeeded";
  } catch (const openrpc::OpenRpcError& e) {
    EXPECT_EQ(e.kind(), openrpc::OpenRpcError::Kind::RpcError);
    EXPECT_EQ(e.code(), -32602);
    EXPECT_STREQ(e.what(), R"(RPC error -32602: namespace not found: x (data: {"ns":"x"}))");
  }
}

TEST(VexaEmbedderClientTest, ConnectingToNothingFailsWithConnection) {
  TestPeer peer;
  // The path is kept from before the stop, for both the attempt and the expected message.
  std::string path = peer.socket_path();
  peer.stop();
  try {
    // The path goes in as a by-value parameter rather than a capture, so the coroutine frame owns
    // its copy and `path` stays intact for the message check.
    run([](std::string p) -> Task<void> {
      co_await VexaEmbedderClient::connect_socket(std::move(p));
    }(path));
    ADD_FAILURE() << "connected";
  } catch (const openrpc::OpenRpcError& e) {
    EXPECT_EQ(e.kind(), openrpc::OpenRpcError::Kind::Connection);
    // The expected text stops after the colon, so the reason that follows is not pinned.
    std::string expected = "Connection error: Failed to connect to " + path + ": ";
    EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
  }
}

}  // namespace
