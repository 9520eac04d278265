#include "../src/embedder_server/embedder_service.hpp"

#include <openrpc/json/reader.hpp>
#include "../src/embedder_server/hashed_embedder.hpp"

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/object.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace standins {
namespace {

namespace fs = std::filesystem;

TEST(HashedEmbedder, GivesDeterministicUnitVectors) {
  const HashedEmbedder embedder;
  const Vector a = embedder.embed("Paris is the capital of France");
  EXPECT_EQ(a.size(), HashedEmbedder::kDimensions);
  EXPECT_EQ(a, embedder.embed("Paris is the capital of France"));
  // A vector's dot product with itself is its squared length, so 1 means unit length and makes the
  // dot products below cosine similarities.
  EXPECT_NEAR(dot(a, a), 1.0, 1e-12);
  // Text without a single word has no direction: it gives the zero vector, the exception to unit
  // length.
  const Vector empty = embedder.embed(" ,.;");
  EXPECT_EQ(dot(empty, empty), 0.0);
}

TEST(HashedEmbedder, PlacesTextsWithSharedWordsCloser) {
  const HashedEmbedder embedder;
  const Vector query = embedder.embed("capital of France");
  // The first text shares "capital", "of" and "France" with the query, the second none of its
  // words; the margin of 0.2 asks for a clear gap, not just the right order.
  EXPECT_GT(dot(query, embedder.embed("Paris is the capital city of France.")),
            dot(query, embedder.embed("Mount Everest is the highest mountain.")) + 0.2);
  // Case and punctuation do not matter; word pieces still match ("French" and "France").
  EXPECT_NEAR(dot(query, embedder.embed("CAPITAL, of FRANCE!")), 1.0, 1e-12);
  EXPECT_GT(dot(embedder.embed("French"), embedder.embed("France")), 0.1);
}

// Drives the service through its JSON-RPC surface, as the client does.
class EmbedderServiceTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run at the same time out of each other's
    // files.
    dir_ =
        fs::temp_directory_path() / ("standins-embedder-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    service_ =
        std::make_unique<EmbedderService>(VEXA_STANDIN_CORPUS, (dir_ / "corpus.jsonl").string());
    service_->register_methods(dispatcher_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The response's result, or its error object.
  boost::json::value call(const std::string& method, const std::string& params = "{}") {
    // `params` is pasted in as raw JSON, so it must be valid JSON itself, and `method` is not
    // escaped. `call("health")` sends an empty params object.
    const std::string body =
        R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + R"(,"id":1})";
    boost::asio::io_context io;
    auto future = boost::asio::co_spawn(io, dispatcher_.handle(body), boost::asio::use_future);
    // co_spawn only queues the handler; this runs it to its end on the current thread. It must
    // come before `future.get()`, which would otherwise wait forever.
    io.run();
    const boost::json::value response = openrpc::json::parse(future.get());
    const auto& object = response.as_object();
    if (const auto* error = object.if_contains("error")) return *error;
    return object.at("result");
  }
  // Gives 0 for anything that is not an object with a "code", such as a normal result or an array,
  // so a call that wrongly succeeds fails the comparison with a fault code.
  static std::int64_t error_code(const boost::json::value& v) {
    const auto* object = v.if_object();
    if (!object || !object->contains("code")) return 0;
    return object->at("code").as_int64();
  }

  fs::path dir_;
  RpcDispatcher dispatcher_;
  std::unique_ptr<EmbedderService> service_;
};

TEST_F(EmbedderServiceTest, AddsCountsDeletesAndClearsDocumentsPerNamespace) {
  EXPECT_EQ(call("namespace.create", R"({"name":"docs"})").at("created"), true);
  // Creating a namespace again is not an error; the answer just says that nothing new was made.
  EXPECT_EQ(call("namespace.create", R"({"name":"docs"})").at("created"), false);
  auto added = call("index.add", R"({"docs":[{"id":"a","text":"alpha"}],"namespace":"docs"})");
  EXPECT_EQ(added.at("total"), 1);
  EXPECT_EQ(added.at("namespace"), "docs");
  added =
      call("index.add",
           R"({"docs":[{"id":"b","text":"beta"},{"id":"a","text":"again"}],"namespace":"docs"})");
  // "added" counts the documents sent, replacements included, while "total" counts distinct ids:
  // one stored plus two sent, less the repeated "a", makes 2.
  EXPECT_EQ(added.at("added"), 2);
  EXPECT_EQ(added.at("total"), 2);  // "a" was replaced
  EXPECT_EQ(call("index.count", R"({"namespace":"docs"})").at("count"), 2);
  // Without a namespace the count is for "default", which holds nothing here, while the document
  // count in "health" takes in "docs" too.
  EXPECT_EQ(call("index.count").at("count"), 0);
  EXPECT_EQ(call("index.count").at("namespace"), "default");
  EXPECT_EQ(call("health").at("doc_count"), 2);

  EXPECT_EQ(call("index.delete", R"({"id":"a","namespace":"docs"})").at("deleted"), true);
  EXPECT_EQ(call("index.delete", R"({"id":"a","namespace":"docs"})").at("deleted"), false);
  EXPECT_EQ(call("index.clear", R"({"namespace":"docs"})").at("cleared"), true);
  // Clearing empties the namespace but keeps it, so the count is 0; after the deletion below the
  // same call is a not-found error.
  EXPECT_EQ(call("index.count", R"({"namespace":"docs"})").at("count"), 0);

  const auto deleted = call("namespace.delete", R"({"name":"docs"})");
  EXPECT_EQ(deleted.at("deleted"), true);
  EXPECT_EQ(call("namespace.delete", R"({"name":"docs"})").at("deleted"), false);
  EXPECT_EQ(error_code(call("index.count", R"({"namespace":"docs"})")), RpcFault::kNotFound);
  // The default namespace always exists.
  EXPECT_EQ(error_code(call("namespace.delete", R"({"name":"default"})")), RpcFault::kConflict);
  const auto list = call("namespace.list").at("namespaces").as_array();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].at("name"), "default");
}

TEST_F(EmbedderServiceTest, RefusesMalformedDocumentsWithoutStoringAny) {
  // The first list starts with a valid document, so the count of 0 at the end shows that one bad
  // entry rejects the whole batch.
  for (const char* docs : {R"([{"id":"a","text":"ok"},{"id":"b"}])", R"([{"text":"no id"}])",
                           R"(["bare string"])", R"([{"id":"a","text":"x","metadata":3}])"}) {
    SCOPED_TRACE(docs);
    EXPECT_EQ(error_code(call("index.add", std::string(R"({"docs":)") + docs + "}")),
              RpcFault::kInvalidParams);
  }
  EXPECT_EQ(call("index.count").at("count"), 0);
  EXPECT_EQ(error_code(call("namespace.create", R"({"name":"a/b"})")), RpcFault::kInvalidParams);
  // A negative limit is refused, whereas 0 is valid and gives no hits.
  EXPECT_EQ(error_code(call("search", R"({"query":"x","top_k":-1})")), RpcFault::kInvalidParams);
}

TEST_F(EmbedderServiceTest, SearchesAndReranksBestFirst) {
  call("index.add", R"({"docs":[{"id":"paris","text":"Paris is the capital of France"},
                                {"id":"everest","text":"Everest is the highest mountain"},
                                {"id":"rome","text":"Rome is the capital of Italy"}]})");
  const auto hits =
      call("search", R"({"query":"capital of France","top_k":2})").at("hits").as_array();
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].at("id"), "paris");
  // Rome's text shares "capital" and "of" with the query and Everest's shares neither, so Rome
  // takes the second and last place.
  EXPECT_EQ(hits[1].at("id"), "rome");
  EXPECT_GT(hits[0].at("score").as_double(), hits[1].at("score").as_double());
  EXPECT_EQ(hits[0].at("text"), "Paris is the capital of France");
  EXPECT_EQ(call("search", R"({"query":"x","top_k":0})").at("hits").as_array().size(), 0u);
  const auto reranked =
      call("search", R"({"query":"highest mountain","top_k":1,"use_reranker":true})").at("hits");
  EXPECT_EQ(reranked.as_array().at(0).at("id"), "everest");

  // Reranking works on documents sent with the request, so nothing has to be indexed, and the
  // result is the bare array with no "hits" around it.
  const auto rerank = call("rerank", R"({"query":"tallest mountain","docs":[
      {"id":"a","text":"Rome is in Italy"},{"id":"b","text":"Everest is the tallest mountain"},
      "a bare mountain text"],"top_k":2})");
  ASSERT_TRUE(rerank.is_array());
  ASSERT_EQ(rerank.as_array().size(), 2u);
  EXPECT_EQ(rerank.as_array()[0].at("id"), "b");
  EXPECT_EQ(rerank.as_array()[1].at("id"), "2");  // a bare string is named by its position
}

TEST_F(EmbedderServiceTest, EmbedsEachTextWithItsValues) {
  const auto result = call("embed", R"({"texts":["one","two"]})");
  EXPECT_EQ(result.at("dimensions"), 384);
  EXPECT_EQ(result.at("precision"), "f64");
  const auto& embeddings = result.at("embeddings").as_array();
  ASSERT_EQ(embeddings.size(), 2u);
  EXPECT_EQ(embeddings[0].at("values").as_array().size(), 384u);
  EXPECT_EQ(error_code(call("embed", R"({"texts":"one"})")), RpcFault::kInvalidParams);
}

TEST_F(EmbedderServiceTest, ReportsStatsSections) {
  call("index.add", R"({"docs":[{"id":"a","text":"alpha"}]})");
  const auto stats = call("stats", R"({"namespace":"default"})");
  EXPECT_EQ(stats.at("namespace"), "default");
  EXPECT_EQ(stats.at("documents").at("in_memory"), 1);
  // Boost.JSON keeps integers and doubles apart, so this requires a size to arrive as a double
  // even when it is zero. The amount itself is not checked.
  EXPECT_TRUE(stats.at("memory").at("vectors_mb").is_double());
  EXPECT_TRUE(stats.at("storage").at("db_mb").is_double());
  EXPECT_EQ(stats.at("config").at("embed_dim"), 384);
}

TEST_F(EmbedderServiceTest, DownloadsLoadsAndBenchmarksTheCorpus) {
  // Before a download the statistics report an empty corpus, but loading from it is a not-found
  // error.
  EXPECT_EQ(call("corpus.stats").at("count"), 0);
  EXPECT_EQ(error_code(call("corpus.load", R"({"count":5})")), RpcFault::kNotFound);

  const auto download = call("corpus.download");
  const std::int64_t total = download.at("count").as_int64();
  EXPECT_GE(total, 200);
  EXPECT_EQ(download.at("db_path").as_string(), (dir_ / "corpus.jsonl").string());
  // Durations differ from run to run, so only their type is checked.
  EXPECT_TRUE(download.at("timing").at("download_ms").is_int64());
  EXPECT_TRUE(download.at("timing").at("parse_ms").is_int64());
  const auto stats = call("corpus.stats");
  EXPECT_EQ(stats.at("count"), total);
  EXPECT_EQ(stats.at("size_bytes").as_int64(),
            static_cast<std::int64_t>(fs::file_size(dir_ / "corpus.jsonl")));

  // No namespace.create comes first: loading makes "trivia" itself. The 40 asked for are fewer
  // than the 200 or more available, so exactly 40 are loaded.
  const auto load = call("corpus.load", R"({"count":40,"namespace":"trivia"})");
  EXPECT_EQ(load.at("loaded"), 40);
  EXPECT_EQ(load.at("corpus_total"), total);
  EXPECT_EQ(load.at("namespace"), "trivia");
  EXPECT_TRUE(load.at("timing").at("embed_ms").is_int64());
  EXPECT_TRUE(load.at("performance").at("docs_per_second").is_int64());
  EXPECT_EQ(call("index.count", R"({"namespace":"trivia"})").at("count"), 40);
  EXPECT_EQ(error_code(call("corpus.load", R"({"count":-1})")), RpcFault::kInvalidParams);

  const auto bench = call("corpus.benchmark", R"({"top_k":3,"namespace":"trivia"})");
  EXPECT_EQ(bench.at("queries"), static_cast<std::int64_t>(EmbedderService::kBenchmarkQueries));
  EXPECT_EQ(bench.at("top_k"), 3);
  const auto& results = bench.at("results").as_array();
  // Stops the test on a wrong size, because the next lines index into the array.
  ASSERT_EQ(results.size(), EmbedderService::kBenchmarkQueries);
  EXPECT_TRUE(results[0].at("query").is_string());
  EXPECT_TRUE(results[0].at("total_us").is_int64());
  // The local embedding finds the answering passage for nearly every question.
  EXPECT_GE(bench.at("top1_accuracy").as_double(), 0.9);
  // "default" exists but holds no documents in this test, so not found here means that there is
  // nothing to search.
  EXPECT_EQ(error_code(call("corpus.benchmark", R"({"namespace":"default"})")),
            RpcFault::kNotFound);
}

TEST_F(EmbedderServiceTest, ReadsAStoreFileLeftByAnEarlierRun) {
  call("corpus.download");
  // A second service on the same path stands for the next run. It is never told to download, so
  // its count can only come from the file. It needs its own dispatcher because `call` goes to the
  // fixture's service.
  EmbedderService later(VEXA_STANDIN_CORPUS, (dir_ / "corpus.jsonl").string());
  RpcDispatcher dispatcher;
  later.register_methods(dispatcher);
  boost::asio::io_context io;
  auto future = boost::asio::co_spawn(
      io, dispatcher.handle(R"({"jsonrpc":"2.0","method":"corpus.stats","params":{},"id":1})"),
      boost::asio::use_future);
  io.run();
  const auto response = openrpc::json::parse(future.get());
  EXPECT_GE(response.at("result").at("count").as_int64(), 200);
}

}  // namespace
}  // namespace standins
