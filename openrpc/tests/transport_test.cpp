// The HTTP exchange over a Unix socket, against the scriptable test peer.

#include <openrpc/transport/http_post_unix.hpp>
#include <openrpc/transport/open_rpc_transport.hpp>
#include <test_support/run_coroutine.hpp>
#include <test_support/test_peer.hpp>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using openrpc::OpenRpcError;
using openrpc::OpenRpcTransport;
using test_support::Reply;
using test_support::TestPeer;
namespace asio = boost::asio;

// A record describes itself to the JSON layer: fields() pairs each key with a pointer to the
// member it fills. With fields() constexpr and static, no instance is needed to read the
// description.
struct ValueResult {
  std::optional<std::string> value;
  static constexpr std::string_view record_name = "ValueResult";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("value", &ValueResult::value)};
  }
};

// The parameter side of the same scheme: TextParams{"x"} travels as {"text":"x"}.
struct TextParams {
  std::string text;
  static constexpr std::string_view record_name = "TextParams";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("text", &TextParams::text)};
  }
};

using test_support::run;

// Runs the operation to its end and hands back the OpenRpcError it threw, so that a test can check
// its kind and message. Another exception type is not caught and fails the test by itself.
template <class T>
OpenRpcError error_of(asio::awaitable<T> task) {
  try {
    run(std::move(task));
  } catch (const OpenRpcError& e) {
    return e;
  }
  // An unexpected success is recorded without stopping the test, and the placeholder returned next
  // gives the caller an error object to go on with.
  ADD_FAILURE() << "the operation succeeded";
  return OpenRpcError::invalid_response("<no error>");
}

// Building the transport already opens one connection to the peer as a probe, so the first call
// arrives on connection 2.
OpenRpcTransport connect(const TestPeer& peer) {
  return run(OpenRpcTransport::unix_socket(peer.socket_path()));
}

// The bare exchange, with no JSON-RPC envelope, id or decoding, and no probe connection before it.
asio::awaitable<std::string> post(const TestPeer& peer, std::string body = "{}") {
  return openrpc::http_post_unix(peer.socket_path(), "/rpc", std::move(body));
}

// Collects what is written to file descriptor 2 while it lives.
class StderrCapture {
 public:
  // Redirects the descriptor, not the stream, so that text written straight to descriptor 2 is
  // caught as well as stdio output. The flush comes first to keep older buffered text out of the
  // capture.
  StderrCapture() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    file_ = std::tmpfile();
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  // Restores stderr even when a failed ASSERT leaves the test before it calls finish().
  ~StderrCapture() { finish(); }

  // Ends the capture and returns its text. Later calls, including the one from the destructor,
  // find file_ null and return the stored text again.
  std::string finish() {
    if (file_ == nullptr) return text_;
    // Must come before the descriptor is switched back, or text still buffered would go to the
    // real stderr.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    // Duplicated descriptors share one file offset, which the captured writes have moved to the
    // end, so reading has to go back to the start.
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
      text_.append(buffer, n);
    }
    std::fclose(file_);
    // Marks the capture as finished, so that saved_ and the file are not closed a second time.
    file_ = nullptr;
    return text_;
  }

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
  std::string text_;
};

const std::string kConnectionClosed = "connection closed before message completed";
// Uses the constant above, which is ready by then because such variables in one file are
// initialised in the order they are defined.
const std::string kConnectionClosedLine =
    "OpenRPC transport: connection error: " + kConnectionClosed + "\n";

TEST(TransportTest, SendsExactlyTheRequestBytes) {
  TestPeer peer;
  peer.push(Reply::result(R"({"value":"pong"})"));
  OpenRpcTransport transport = connect(peer);

  ValueResult result = run(transport.call<ValueResult>("echo", TextParams{"h\xc3\xa9llo"}));

  EXPECT_EQ(result.value, "pong");
  ASSERT_EQ(peer.requests().size(), 1u);
  const std::string body =
      "{\"jsonrpc\":\"2.0\",\"method\":\"echo\",\"params\":{\"text\":\"h\xc3\xa9llo\"},\"id\":1}";
  // Comparing the raw request fixes the order and spelling of the header lines too, and proves
  // that no others are sent.
  EXPECT_EQ(peer.requests()[0].raw,
            "POST /rpc HTTP/1.1\r\n"
            "content-type: application/json\r\n"
            "host: localhost\r\n"
            "content-length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body);
}

TEST(TransportTest, EachCallUsesTheNextIdOnItsOwnConnection) {
  TestPeer peer;
  peer.push(Reply::result(R"({"value":"a"})"));
  peer.push(Reply::result(R"({"value":"b"})"));
  OpenRpcTransport transport = connect(peer);

  EXPECT_EQ(run(transport.call<ValueResult>("first", TextParams{})).value, "a");
  EXPECT_EQ(run(transport.call<ValueResult>("second", TextParams{})).value, "b");

  auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].json.at("id"), 1);
  EXPECT_EQ(requests[1].json.at("id"), 2);
  // Connection 1 was the constructor's probe.
  EXPECT_EQ(requests[0].connection, 2u);
  EXPECT_EQ(requests[1].connection, 3u);
}

TEST(TransportTest, AnyResponseIdIsAccepted) {
  TestPeer peer;
  // The request goes out with id 1, so 999 matches nothing the transport sent.
  peer.push(Reply::http(200, R"({"jsonrpc":"2.0","result":{"value":"x"},"id":999})"));
  OpenRpcTransport transport = connect(peer);
  EXPECT_EQ(run(transport.call<ValueResult>("m", TextParams{})).value, "x");
}

TEST(TransportTest, FailedCallLeavesTheTransportUsable) {
  TestPeer peer;
  peer.push(Reply::http(500, "boom"));
  peer.push(Reply::result(R"({"value":"ok"})"));
  OpenRpcTransport transport = connect(peer);

  EXPECT_EQ(error_of(transport.call<ValueResult>("m", TextParams{})).kind(),
            OpenRpcError::Kind::Transport);
  EXPECT_EQ(run(transport.call<ValueResult>("m", TextParams{})).value, "ok");
  // The failed call used up id 1; ids are not handed out again.
  EXPECT_EQ(peer.requests().at(1).json.at("id"), 2);
}

TEST(TransportTest, CallConnectsAgainAndFailsWhenTheServerStopped) {
  TestPeer peer;
  OpenRpcTransport transport = connect(peer);
  // Stopped only after the probe succeeded, so the error below comes from the connection that the
  // call opens itself.
  peer.stop();

  OpenRpcError error = error_of(transport.call<ValueResult>("m", TextParams{}));
  EXPECT_EQ(error.kind(), OpenRpcError::Kind::Connection);
  EXPECT_EQ(error.message(), "Failed to connect to " + peer.socket_path() +
                                 ": No such file or directory (os error 2)");
  // what() puts the kind in front, while message() holds the bare text.
  EXPECT_EQ(std::string(error.what()), "Connection error: " + error.message());
}

// A directory with a regular file, a socket that is bound but never listens, and one that
// listens but never accepts, its backlog of none taken by a connection that waits.
class ConnectFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(peer_.directory() + "/plain") << "not a socket";
    unbound_.open();
    unbound_.bind(asio::local::stream_protocol::endpoint(peer_.directory() + "/silent.sock"));
    const asio::local::stream_protocol::endpoint full(peer_.directory() + "/full.sock");
    full_.open();
    full_.bind(full);
    // With a backlog of 0 Linux still queues one connection. waiting_ takes that place below, and
    // the next non-blocking connect gets error 11 instead of being queued.
    full_.listen(0);
    waiting_.connect(full);
  }
  // Closing a bound Unix socket leaves its file behind, so the names are unlinked here, before
  // peer_ is destroyed and its directory goes.
  void TearDown() override {
    for (const char* name : {"/plain", "/silent.sock", "/full.sock"}) {
      ::unlink((peer_.directory() + name).c_str());
    }
  }

  TestPeer peer_;
  // Declared before the sockets that refer to it, so that it is destroyed after them.
  asio::io_context io_;
  asio::local::stream_protocol::socket unbound_{io_};
  asio::local::stream_protocol::acceptor full_{io_};
  asio::local::stream_protocol::socket waiting_{io_};
};

TEST_F(ConnectFailureTest, ConstructorAndCallReportTheOsReason) {
  const std::string dir = peer_.directory();
  // A Unix socket address on Linux has room for 108 bytes of path, which the 200 letters alone
  // exceed.
  const std::string too_long = dir + "/" + std::string(200, 'x') + ".sock";
  struct Case {
    std::string path;
    std::string reason;
  };
  // The numbers are Linux errno values. A path that exists but has no listener gives 111, be it a
  // plain file, a directory or a bound socket; only a path that does not exist gives 2.
  const Case cases[] = {
      {dir + "/plain", "Connection refused (os error 111)"},
      {dir + "/silent.sock", "Connection refused (os error 111)"},
      {dir + "/missing.sock", "No such file or directory (os error 2)"},
      {dir + "/full.sock", "Resource temporarily unavailable (os error 11)"},
      {dir, "Connection refused (os error 111)"},
      {too_long, "File name too long (os error 36)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string message = "Failed to connect to " + c.path + ": " + c.reason;

    // The probe and the post connect separately, so both are checked for the same kind and the
    // same words.
    OpenRpcError probe = error_of(OpenRpcTransport::unix_socket(c.path));
    EXPECT_EQ(probe.kind(), OpenRpcError::Kind::Connection);
    EXPECT_EQ(probe.message(), message);

    OpenRpcError post = error_of(openrpc::http_post_unix(c.path, "/rpc", "{}"));
    EXPECT_EQ(post.kind(), OpenRpcError::Kind::Connection);
    EXPECT_EQ(post.message(), message);
  }
}

TEST(TransportTest, NonSuccessStatusQuotesTheWholeBody) {
  // A valid result, sent below with status 500, to show that the status decides before the body is
  // decoded.
  const std::string rpc_body = R"({"jsonrpc":"2.0","result":{"value":"x"},"id":1})";
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // Bytes that are not UTF-8 are replaced, not refused: ff and fe become one U+FFFD each, and the
  // cut-off sequence e2 82 becomes a single one. A 101 counts as a final answer here, unlike the
  // 100 and 103 that are skipped in a later test.
  const Case cases[] = {
      {500, rpc_body, "HTTP 500 Internal Server Error from /rpc: " + rpc_body},
      {404, "bad \xff\xfe end \xe2\x82",
       "HTTP 404 Not Found from /rpc: bad \xef\xbf\xbd\xef\xbf\xbd end \xef\xbf\xbd"},
      {599, "odd", "HTTP 599 <unknown status code> from /rpc: odd"},
      {413, "", "HTTP 413 Content Too Large from /rpc: "},
      {301, "moved", "HTTP 301 Moved Permanently from /rpc: moved"},
      {101, "", "HTTP 101 Switching Protocols from /rpc: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    TestPeer peer;
    peer.push(Reply::http(c.status, c.body));
    OpenRpcTransport transport = connect(peer);
    StderrCapture stderr_capture;

    OpenRpcError error = error_of(transport.call<ValueResult>("m", TextParams{}));

    EXPECT_EQ(error.kind(), OpenRpcError::Kind::Transport);
    EXPECT_EQ(error.message(), c.message);
    // An HTTP error status is a complete exchange, so no connection error is printed.
    EXPECT_EQ(stderr_capture.finish(), "");
  }
}

TEST(TransportTest, SuccessStatusWithInvalidUtf8FailsInDecoding) {
  TestPeer peer;
  const std::string body = "{\"jsonrpc\":\"2.0\",\"result\":{\"value\":\"\xff\"},\"id\":1}";
  peer.push(Reply::http(200, body));
  OpenRpcTransport transport = connect(peer);

  OpenRpcError error = error_of(transport.call<ValueResult>("m", TextParams{}));

  EXPECT_EQ(error.kind(), OpenRpcError::Kind::Deserialization);
  // The index counts bytes from the start of the whole body, here 36, not from the start of the
  // string value.
  EXPECT_EQ(error.message(),
            "Response is not valid UTF-8: invalid utf-8 sequence of 1 bytes from index " +
                std::to_string(body.find('\xff')));
}

TEST(TransportTest, SuccessStatusWithNonJsonBodyFailsInDecoding) {
  TestPeer peer;
  peer.push(Reply::http(200, "hello"));
  OpenRpcTransport transport = connect(peer);

  OpenRpcError error = error_of(transport.call<ValueResult>("m", TextParams{}));

  EXPECT_EQ(error.kind(), OpenRpcError::Kind::Deserialization);
  // Only the prefix is fixed; the rest is the parser's own wording.
  EXPECT_EQ(error.message().rfind("Failed to parse response: ", 0), 0u) << error.message();
}

TEST(TransportTest, ReadsEveryFraming) {
  const std::string body = R"({"jsonrpc":"2.0","result":{"value":"framed"},"id":1})";
  for (auto framing :
       {Reply::Framing::ContentLength, Reply::Framing::Chunked, Reply::Framing::CloseDelimited}) {
    SCOPED_TRACE(static_cast<int>(framing));
    TestPeer peer;
    // Two replies, one for the bare post and one for the transport's call; the probe between them
    // takes none.
    peer.push(Reply::http(200, body, framing));
    peer.push(Reply::http(200, body, framing));
    StderrCapture stderr_capture;

    EXPECT_EQ(run(post(peer)), body);
    OpenRpcTransport transport = connect(peer);
    EXPECT_EQ(run(transport.call<ValueResult>("m", TextParams{})).value, "framed");
    // For the close-delimited body the end of the stream is the regular end of the message, so it
    // must not be reported as a broken connection.
    EXPECT_EQ(stderr_capture.finish(), "");
  }
}

TEST(TransportTest, ResponseWithoutBodyGivesAnEmptyBody) {
  TestPeer peer;
  // A 204 has no body by definition, so the missing length and chunking do not mean a body that
  // runs until the connection closes.
  peer.push(Reply::raw("HTTP/1.1 204 No Content\r\n\r\n"));
  EXPECT_EQ(run(post(peer)), "");
}

TEST(TransportTest, InterimResponsesAreSkipped) {
  TestPeer peer;
  // All three heads arrive in one stream, so bytes already read beyond one head must be kept for
  // the next. Only the 200 may end the exchange.
  peer.push(
      Reply::raw("HTTP/1.1 103 Early Hints\r\nlink: </a>\r\n\r\n"
                 "HTTP/1.1 100 Continue\r\n\r\n"
                 "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nfinal"));
  EXPECT_EQ(run(post(peer)), "final");
}

TEST(TransportTest, ReadsAHeadLargerThanBeastsDefaultLimit) {
  TestPeer peer;
  std::string padding;
  // Four lines of 60 KiB make a head of about 240 KiB while each field stays below 64 KiB; the
  // next test covers a single field above that.
  for (int i = 0; i < 4; ++i) padding += "x-padding: " + std::string(60 * 1024, 'p') + "\r\n";
  peer.push(Reply::raw("HTTP/1.1 200 OK\r\n" + padding + "content-length: 2\r\n\r\nok"));
  EXPECT_EQ(run(post(peer)), "ok");
}

TEST(TransportTest, ReadsAHeaderFieldOver64KiB) {
  TestPeer peer;
  peer.push(Reply::raw("HTTP/1.1 200 OK\r\nx-huge: " + std::string(100 * 1024, 'h') +
                       "\r\ncontent-length: 2\r\n\r\nok"));
  EXPECT_EQ(run(post(peer)), "ok");
}

// A peer announcing far more than it sends costs no memory up front; the call just fails.
TEST(TransportTest, ALargeDeclaredLengthFailsOnlyWhenTheBodyStops) {
  // Reserved whole, and past the most that is reserved but within the address space.
  for (const std::size_t length : {std::size_t{1} << 30, std::size_t{16} << 30}) {
    SCOPED_TRACE(length);
    TestPeer peer;
    // Announces 1 GiB or 16 GiB, sends three bytes and closes.
    peer.push(Reply::close_mid_body("abc", length));
    StderrCapture stderr_capture;
    OpenRpcError error = error_of(post(peer));
    // The failure is the closed connection, not a lack of memory, even for the 16 GiB.
    EXPECT_EQ(error.message(), "Failed to read response body: " + kConnectionClosed);
    EXPECT_EQ(stderr_capture.finish(), kConnectionClosedLine);
  }
}

// A declared length that can never fit fails as soon as the head is in, while the peer still
// holds the connection, and is no broken connection.
TEST(TransportTest, ADeclaredLengthThatCanNeverFitFailsAtOnce) {
  const std::uint64_t lengths[] = {
      std::uint64_t{1} << 63,                         // more than a string can hold
      18446744073709551615u, std::uint64_t{1} << 60,  // more than the address space
  };
  for (const std::uint64_t length : lengths) {
    SCOPED_TRACE(length);
    TestPeer peer;
    // The peer keeps the connection open for an hour, so the end of the stream cannot be what
    // fails the call. Only the declared length can do so before the 30 s limit.
    peer.push(Reply::close_mid_body("abc", length).with_hold(std::chrono::hours(1)));
    // Rebuilt because the error gives the number of bytes received, head included: 91 for 1 << 63,
    // made of 88 for the head and 3 for "abc".
    const std::string answer =
        "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n"
        "content-length: " +
        std::to_string(length) + "\r\n\r\nabc";
    StderrCapture stderr_capture;
    asio::awaitable<std::string> call = openrpc::http_post_unix(
        peer.socket_path(), "/rpc", "{}", openrpc::CallLimit{std::chrono::seconds(30), "30s"});
    OpenRpcError error = error_of(std::move(call));
    EXPECT_EQ(error.kind(), OpenRpcError::Kind::OutOfMemory);
    EXPECT_EQ(error.display(), "Out of memory reading the answer from " + peer.socket_path() +
                                   " (" + std::to_string(answer.size()) + " bytes received)");
    // No line is printed, since the connection itself did not break.
    EXPECT_EQ(stderr_capture.finish(), "");
  }
}

TEST(TransportTest, LargeBodiesTravelWhole) {
  std::string big(50 * 1024 * 1024, 'z');
  // Marks every 4093rd byte with a letter derived from its position, such as 'a' at 0 and 'l' at
  // 4093. As 4093 is odd, the marks do not line up with buffers of a power of two, so a lost,
  // repeated or swapped block shows up in the comparison.
  for (std::size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('a' + i % 26);
  for (auto framing :
       {Reply::Framing::ContentLength, Reply::Framing::Chunked, Reply::Framing::CloseDelimited}) {
    SCOPED_TRACE(static_cast<int>(framing));
    TestPeer peer;
    peer.push(Reply::http(200, big, framing));
    std::string got = run(post(peer));
    // Prints the sizes only; EXPECT_EQ would try to print both 50 MiB strings.
    EXPECT_TRUE(got == big) << "sizes " << got.size() << " and " << big.size();
  }

  // The other direction: the large body is now the request and the answer is tiny.
  TestPeer peer;
  peer.push(Reply::http(200, "{}"));
  EXPECT_EQ(run(post(peer, big)), "{}");
  EXPECT_TRUE(peer.requests().at(0).body == big);
}

// Keeps the hits as plain JSON values, so the record checks the outer shape and leaves the
// elements as they came.
struct HitsResult {
  std::optional<std::vector<boost::json::value>> hits;
  static constexpr std::string_view record_name = "HitsResult";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("hits", &HitsResult::hits)};
  }
};

TEST(TransportTest, LargeResultDecodesThroughTheWholeCall) {
  std::string result = R"({"hits":[)";
  const int count = 100000;
  // Each hit takes about 140 bytes, so the whole result comes to some 14 MB.
  for (int i = 0; i < count; ++i) {
    if (i > 0) result += ',';
    result += R"({"id":"doc-)" + std::to_string(i) + R"(","score":0.5,"text":")" +
              std::string(100, 't') + R"("})";
  }
  result += "]}";
  TestPeer peer;
  peer.push(Reply::result(result));
  OpenRpcTransport transport = connect(peer);

  HitsResult decoded = run(transport.call<HitsResult>("search", TextParams{}));

  // ASSERT, because the next lines dereference the optional.
  ASSERT_TRUE(decoded.hits);
  ASSERT_EQ(decoded.hits->size(), static_cast<std::size_t>(count));
  // The last hit must be doc-99999, which shows that the end of the list arrived and stayed in
  // place.
  EXPECT_EQ(decoded.hits->back().at("id").as_string(), "doc-" + std::to_string(count - 1));
}

TEST(TransportTest, CloseWithoutAnswerFailsTheRequestAndReportsIt) {
  TestPeer peer;
  peer.push(Reply::close());
  OpenRpcTransport transport = connect(peer);
  StderrCapture stderr_capture;

  OpenRpcError error = error_of(transport.call<ValueResult>("m", TextParams{}));

  EXPECT_EQ(error.kind(), OpenRpcError::Kind::Transport);
  // The stream ended before a response head, so the request as a whole is blamed; the next test
  // ends it after the head and gets the body-read message for the same cause.
  EXPECT_EQ(error.message(), "Request failed: " + kConnectionClosed);
  EXPECT_EQ(stderr_capture.finish(), kConnectionClosedLine);
}

TEST(TransportTest, CloseMidBodyFailsTheBodyReadAndReportsIt) {
  // Both bodies stop short of what they announce: 11 bytes of a promised 100, and 2 bytes of a
  // chunk of 5.
  for (auto reply : {Reply::close_mid_body("{\"jsonrpc\":", 100),
                     Reply::raw("HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nab")}) {
    TestPeer peer;
    peer.push(reply);
    OpenRpcTransport transport = connect(peer);
    StderrCapture stderr_capture;

    OpenRpcError error = error_of(transport.call<ValueResult>("m", TextParams{}));

    EXPECT_EQ(error.kind(), OpenRpcError::Kind::Transport);
    EXPECT_EQ(error.message(), "Failed to read response body: " + kConnectionClosed);
    EXPECT_EQ(stderr_capture.finish(), kConnectionClosedLine);
  }
}

TEST(TransportTest, MalformedResponseHeadFailsTheRequest) {
  TestPeer peer;
  peer.push(Reply::raw("SMTP ready\r\n\r\n"));
  StderrCapture stderr_capture;

  OpenRpcError error = error_of(post(peer));

  EXPECT_EQ(error.kind(), OpenRpcError::Kind::Transport);
  ASSERT_EQ(error.message().rfind("Request failed: ", 0), 0u) << error.message();
  // 16 is the length of "Request failed: ". The ASSERT above makes sure the message is at least
  // that long, as substr would throw on a shorter one.
  std::string reason = error.message().substr(16);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(stderr_capture.finish(), "OpenRPC transport: connection error: " + reason + "\n");
}

// A peer that answers as soon as the request starts to arrive, without reading it, and closes.
// A small request was sent whole, and the unread rest makes the client's reads end in ECONNRESET
// once the answer is delivered. A large request cannot be sent whole: the broken send is
// reported, and the answer still counts.
TEST(TransportTest, AnswerSentWithoutReadingTheRequestIsReadWhole) {
  const std::string body = R"({"jsonrpc":"2.0","result":{"value":"early"},"id":1})";
  const std::string length = std::to_string(body.size());
  char chunk_size[16];
  // Chunk sizes are written in hexadecimal without a prefix: the 51 bytes of body give "33".
  std::snprintf(chunk_size, sizeof chunk_size, "%zx", body.size());
  // The same body with its end marked in four ways: by the close in HTTP/1.0, by the close in
  // HTTP/1.1, by a length and by a last chunk.
  const std::string answers[] = {
      "HTTP/1.0 200 OK\r\n\r\n" + body,
      "HTTP/1.1 200 OK\r\nconnection: close\r\n\r\n" + body,
      "HTTP/1.1 200 OK\r\ncontent-length: " + length + "\r\n\r\n" + body,
      "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n" + std::string(chunk_size) + "\r\n" +
          body + "\r\n0\r\n\r\n",
  };
  // Which of the two the sender meets depends on the moment at which the peer closes, so either is
  // accepted.
  const std::string broken_send[] = {
      "OpenRPC transport: connection error: Broken pipe (os error 32)\n",
      "OpenRPC transport: connection error: Connection reset by peer (os error 104)\n",
  };
  for (const std::string& answer : answers) {
    // 2 bytes fit in the socket buffer at once, while 16 MiB do not and leave the client still
    // sending when the peer closes.
    for (std::size_t request_size : {std::size_t{2}, std::size_t{16} << 20}) {
      SCOPED_TRACE(answer.substr(0, answer.find("\r\n\r\n")) + ", request of " +
                   std::to_string(request_size));
      TestPeer place;  // only for its directory
      const std::string path = place.directory() + "/early.sock";
      asio::io_context io;
      // Bound and listening once constructed, so the client's connect succeeds whichever coroutine
      // runs first.
      asio::local::stream_protocol::acceptor acceptor(io,
                                                      asio::local::stream_protocol::endpoint(path));
      asio::co_spawn(
          io,
          [&]() -> asio::awaitable<void> {
            auto socket = co_await acceptor.async_accept(asio::use_awaitable);
            // Waits for the first bytes to arrive but takes none of them, so they stay unread when
            // the socket closes.
            co_await socket.async_wait(asio::socket_base::wait_read, asio::use_awaitable);
            co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
            socket.close();
          },
          asio::use_future);
      auto result =
          asio::co_spawn(io, openrpc::http_post_unix(path, "/rpc", std::string(request_size, ' ')),
                         asio::use_future);
      StderrCapture stderr_capture;
      // Runs both coroutines on this thread until they are done, so the locals that the peer's
      // lambda captures by reference are still alive. Results and exceptions wait in the futures.
      io.run();
      std::string printed = stderr_capture.finish();
      ::unlink(path.c_str());

      try {
        // get() rethrows what the post threw, so an error lands in the handler below and the loop
        // goes on with the next case.
        EXPECT_EQ(result.get(), body);
      } catch (const OpenRpcError& e) {
        ADD_FAILURE() << e.what();
      }
      if (request_size == 2) {
        EXPECT_EQ(printed, "");
      } else {
        EXPECT_TRUE(printed == broken_send[0] || printed == broken_send[1]) << printed;
      }
    }
  }
}

// A peer that closes before reading anything: the send fails with an error, and never
// raises SIGPIPE.
TEST(TransportTest, PeerClosingBeforeReadingFailsTheSendWithoutASignal) {
  struct sigaction default_action {
  }, old_action{};
  // The default action of SIGPIPE ends the process. It is set explicitly, so that a disposition
  // inherited as ignored cannot hide a raised signal, and the former one is put back after the
  // run.
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &default_action, &old_action);

  TestPeer place;  // only for its directory
  const std::string path = place.directory() + "/rude.sock";
  asio::io_context io;
  asio::local::stream_protocol::acceptor acceptor(io, asio::local::stream_protocol::endpoint(path));
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        auto socket = co_await acceptor.async_accept(asio::use_awaitable);
        socket.close();
      },
      asio::use_future);
  // 16 MiB cannot fit in the socket buffer, so the send is still under way when the peer closes.
  auto result =
      asio::co_spawn(io, openrpc::http_post_unix(path, "/rpc", std::string(16 * 1024 * 1024, 'x')),
                     asio::use_future);
  StderrCapture stderr_capture;
  io.run();
  std::string printed = stderr_capture.finish();
  ::sigaction(SIGPIPE, &old_action, nullptr);
  ::unlink(path.c_str());

  try {
    result.get();
    ADD_FAILURE() << "the post succeeded";
  } catch (const OpenRpcError& e) {
    EXPECT_EQ(e.kind(), OpenRpcError::Kind::Transport);
    // Both outcomes are possible, depending on whether the close or the write comes first.
    EXPECT_TRUE(e.message() == "Request failed: Broken pipe (os error 32)" ||
                e.message() == "Request failed: Connection reset by peer (os error 104)")
        << e.message();
    // Dropping the 16 characters of "Request failed: " leaves the cause, which the printed line
    // must repeat.
    EXPECT_EQ(printed, "OpenRPC transport: connection error: " + e.message().substr(16) + "\n");
  }
}

TEST(TransportTest, InvalidRequestTargetFailsToBuild) {
  struct Case {
    std::string target;
    std::string reason;
  };
  // The index is the zero-based byte position of the first byte refused: in "/r pc" the space is
  // at 2. Refusing the carriage return keeps a target from adding header lines of its own, and a
  // non-ASCII letter fails at its first byte.
  const Case cases[] = {
      {"", "empty request target"},
      {"rpc", "request target does not start with '/'"},
      {"/r pc", "invalid byte 0x20 in request target at index 2"},
      {"/rpc\r\nx-injected: 1", "invalid byte 0x0d in request target at index 4"},
      {"/rpc#frag", "invalid byte 0x23 in request target at index 4"},
      {"/\xc3\xa9", "invalid byte 0xc3 in request target at index 1"},
  };
  TestPeer peer;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    OpenRpcError error = error_of(openrpc::http_post_unix(peer.socket_path(), c.target, "{}"));
    EXPECT_EQ(error.kind(), OpenRpcError::Kind::Transport);
    EXPECT_EQ(error.message(), "Failed to build request: " + c.reason);
  }
  // Every target was refused before a request reached the peer, so no reply had to be scripted for
  // the loop.
  EXPECT_TRUE(peer.requests().empty());

  peer.push(Reply::http(200, "fine"));
  EXPECT_EQ(run(openrpc::http_post_unix(peer.socket_path(), "/a/b?c=d&e=%20", "{}")), "fine");
  // The query and the %20 arrive as given, neither decoded nor escaped again.
  EXPECT_EQ(peer.requests().at(0).head.rfind("POST /a/b?c=d&e=%20 HTTP/1.1\r\n", 0), 0u);
}

TEST(TransportTest, ProbeSendsNothing) {
  TestPeer peer;
  run(openrpc::probe_unix_socket(peer.socket_path()));
  run(openrpc::probe_unix_socket(peer.socket_path()));
  peer.push(Reply::http(200, "after probes"));
  EXPECT_EQ(run(post(peer)), "after probes");
  // Each of the two probes opened a connection of its own, and the post made the third.
  EXPECT_EQ(peer.connections(), 3u);
  EXPECT_EQ(peer.requests().size(), 1u);
}

}  // namespace
