// The scriptable test peer that the transport and client tests rely on.

#include <test_support/test_peer.hpp>

#include <gtest/gtest.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using test_support::Reply;
using test_support::TestPeer;
namespace asio = boost::asio;
using Socket = asio::local::stream_protocol::socket;

// A blocking client that sends `bytes`, ends its side and returns everything the peer sends
// until it closes.
std::string talk(const TestPeer& peer, const std::string& bytes) {
  asio::io_context io;
  Socket socket(io);
  socket.connect(asio::local::stream_protocol::endpoint(peer.socket_path()));
  asio::write(socket, asio::buffer(bytes));
  // Closes only the sending half: the peer sees the end of the input, so a request cut short
  // cannot keep it waiting, while the answer can still be read.
  socket.shutdown(Socket::shutdown_send);
  std::string answer;
  boost::system::error_code ec;
  // This read runs until the stream ends, which Asio reports as an error. Taking it in ec keeps it
  // from throwing, and the bytes received before it stay in answer.
  asio::read(socket, asio::dynamic_buffer(answer), ec);
  return answer;
}

std::string post(const std::string& body) {
  return "POST /rpc HTTP/1.1\r\ncontent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string call(const TestPeer& peer, const std::string& method, int id) {
  // The method goes into the JSON text unescaped, so it must hold no quote or backslash. The id is
  // written as a number.
  return talk(peer, post(R"({"method":")" + method + R"(","id":)" + std::to_string(id) + "}"));
}

std::string body_of(const std::string& answer) {
  // Expects an answer with a complete head; the 4 skips the CRLF CRLF that ends it.
  return answer.substr(answer.find("\r\n\r\n") + 4);
}

// A method's own sequence is used first and its last entry repeats; other methods take the pushed
// replies in order, each once. The calls a, b, a, a, b, c therefore get a1, p1, a2, a2, the error
// and, with nothing left, the 500.
TEST(TestPeerTest, AnswersFromMethodSequencesThenPushedRepliesThenA500) {
  TestPeer peer;
  peer.on_method("a", {Reply::result(R"("a1")"), Reply::result(R"("a2")")});
  peer.push(Reply::result(R"("p1")"));
  // The message is given with bare quotes and comes back escaped, while the third argument is JSON
  // text that lands in the answer as it is.
  peer.push(Reply::error(-32601, "no \"such\" method", R"({"x":1})"));

  EXPECT_EQ(body_of(call(peer, "a", 7)), R"({"jsonrpc":"2.0","result":"a1","id":7})");
  EXPECT_EQ(body_of(call(peer, "b", 8)), R"({"jsonrpc":"2.0","result":"p1","id":8})");
  EXPECT_EQ(body_of(call(peer, "a", 9)), R"({"jsonrpc":"2.0","result":"a2","id":9})");
  EXPECT_EQ(body_of(call(peer, "a", 10)), R"({"jsonrpc":"2.0","result":"a2","id":10})");
  EXPECT_EQ(body_of(call(peer, "b", 11)),
            R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"no \"such\" method",)"
            R"("data":{"x":1}},"id":11})");
  std::string out_of_script = call(peer, "c", 12);
  // Searching backwards from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(out_of_script.rfind("HTTP/1.1 500 Internal Server Error\r\n", 0), 0u);
  EXPECT_EQ(body_of(out_of_script), "test peer: no scripted reply left for \"c\"");

  // The call that got the 500 is recorded like the others.
  EXPECT_EQ(peer.methods(), (std::vector<std::string>{"a", "b", "a", "a", "b", "c"}));
}

TEST(TestPeerTest, RecordsEachRequest) {
  TestPeer peer;
  peer.push(Reply::http(200, "one"));
  peer.push(Reply::http(200, "two"));
  const std::string json_body = R"({"jsonrpc":"2.0","method":"m","params":{},"id":1})";
  talk(peer, post(json_body));
  talk(peer, post("not json"));

  auto requests = peer.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].raw, post(json_body));
  // The head is kept with its closing blank line, so head and body together make up raw. The 49 is
  // the size of json_body in bytes.
  EXPECT_EQ(requests[0].head, "POST /rpc HTTP/1.1\r\ncontent-length: 49\r\n\r\n");
  EXPECT_EQ(requests[0].body, json_body);
  EXPECT_EQ(requests[0].method, "m");
  EXPECT_EQ(requests[0].json.at("id"), 1);
  EXPECT_EQ(requests[1].body, "not json");
  // A body that does not parse still counts as a request and takes a reply; it just has an empty
  // method and a null json.
  EXPECT_EQ(requests[1].method, "");
  EXPECT_TRUE(requests[1].json.is_null());
  // Connections are numbered from 1, and each talk opens its own.
  EXPECT_EQ(requests[0].connection, 1u);
  EXPECT_EQ(requests[1].connection, 2u);
}

TEST(TestPeerTest, ReadsAChunkedRequestBody) {
  TestPeer peer;
  peer.push(Reply::http(200, "ok"));
  // The chunks of 3, 6 and 5 bytes split the key "method" in two, so the method can be found only
  // after the pieces are joined to {"method":"x"}.
  talk(peer,
       "POST /rpc HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n"
       "3\r\n{\"m\r\n6\r\nethod\"\r\n5\r\n:\"x\"}\r\n0\r\n\r\n");
  ASSERT_EQ(peer.requests().size(), 1u);
  EXPECT_EQ(peer.requests()[0].body, R"({"method":"x"})");
  EXPECT_EQ(peer.requests()[0].method, "x");
}

TEST(TestPeerTest, WritesEachKindOfAnswer) {
  struct Case {
    Reply reply;
    std::string answer;
  };
  Reply teapot = Reply::http(418, "tea");
  // Replaces the reason phrase that would follow the status code.
  teapot.reason = "Short And Stout";
  // The answers are compared byte for byte. A status without a known phrase, such as 599, keeps
  // the space after the code, and chunked framing cuts the body every 3 bytes, so the 7 bytes of
  // "abcdefg" go out as 3, 3 and 1 before the closing chunk of size 0.
  const Case cases[] = {
      {Reply::http(404, "gone"),
       "HTTP/1.1 404 Not Found\r\ncontent-type: application/json\r\ncontent-length: "
       "4\r\n\r\ngone"},
      {teapot,
       "HTTP/1.1 418 Short And Stout\r\ncontent-type: application/json\r\ncontent-length: "
       "3\r\n\r\ntea"},
      {Reply::http(599, ""),
       "HTTP/1.1 599 \r\ncontent-type: application/json\r\ncontent-length: 0\r\n\r\n"},
      {Reply::http(200, "abcdefg", Reply::Framing::Chunked),
       "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ntransfer-encoding: chunked\r\n\r\n"
       "3\r\nabc\r\n3\r\ndef\r\n1\r\ng\r\n0\r\n\r\n"},
      {Reply::http(200, "until close", Reply::Framing::CloseDelimited),
       "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\nconnection: close\r\n\r\nuntil "
       "close"},
      {Reply::raw("anything at all"), "anything at all"},
      {Reply::close(), ""},
      {Reply::close_mid_body("{\"a", 10),
       "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: 10\r\n\r\n{\"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TestPeer peer;
    peer.push(c.reply);
    EXPECT_EQ(talk(peer, post("{}")), c.answer);
  }
}

TEST(TestPeerTest, ProbesAndBrokenClientsUseUpNothing) {
  TestPeer peer;
  peer.push(Reply::http(200, "first"));
  {
    // This client connects and leaves without a byte; its socket closes at the end of the block,
    // before the next client connects.
    asio::io_context io;
    Socket probe(io);
    probe.connect(asio::local::stream_protocol::endpoint(peer.socket_path()));
  }
  talk(peer, "POST /rpc HT");                                        // head cut short
  talk(peer, "POST /rpc HTTP/1.1\r\ncontent-length: 100\r\n\r\n{");  // body cut short
  talk(peer, "\x01\x02 not http\r\n\r\n");                           // not HTTP at all

  EXPECT_EQ(body_of(talk(peer, post("{}"))), "first");
  // The probe, the three broken clients and the good one make five connections, but only the good
  // one sent a complete request and took the reply.
  EXPECT_EQ(peer.connections(), 5u);
  EXPECT_EQ(peer.requests().size(), 1u);
}

TEST(TestPeerTest, DelaysTheAnswer) {
  TestPeer peer;
  peer.push(Reply::http(200, "late").with_delay(std::chrono::milliseconds(100)));
  // Taken before the client connects, so the measured time covers the whole delay and can only be
  // longer than it.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(body_of(talk(peer, post("{}"))), "late");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST(TestPeerTest, StopRefusesLaterConnectionsAndRemovesTheSocket) {
  TestPeer peer;
  peer.stop();
  struct stat info;
  EXPECT_NE(::stat(peer.socket_path().c_str(), &info), 0);
  asio::io_context io;
  Socket socket(io);
  boost::system::error_code ec;
  // The error_code overload turns the expected failure into a value; the other overload would
  // throw.
  socket.connect(asio::local::stream_protocol::endpoint(peer.socket_path()), ec);
  EXPECT_TRUE(ec);
  peer.stop();  // twice is fine
}

TEST(TestPeerTest, DestructorEndsPendingSessionsAtOnce) {
  asio::io_context io;
  // Two sessions are left hanging in different states: idle never sends a request, and waiting has
  // sent one whose reply is 30 s away.
  Socket idle(io), waiting(io);
  auto start = std::chrono::steady_clock::now();
  // Copied out of the peer because it is checked after the peer is destroyed.
  std::string directory;
  {
    TestPeer peer;
    directory = peer.directory();
    peer.push(Reply::http(200, "never").with_delay(std::chrono::seconds(30)));
    idle.connect(asio::local::stream_protocol::endpoint(peer.socket_path()));
    waiting.connect(asio::local::stream_protocol::endpoint(peer.socket_path()));
    // The loop that follows holds the test until the peer has recorded this request; without it
    // the destructor could run before the session reaches its delayed reply.
    asio::write(waiting, asio::buffer(post("{}")));
    while (peer.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Only waiting out the pending reply's 30 s delay reaches this bound.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  struct stat info;
  EXPECT_NE(::stat(directory.c_str(), &info), 0) << "the temporary directory is left";
  // The sessions were closed: the waiting client sees the end of the stream.
  std::string rest;
  boost::system::error_code ec;
  asio::read(waiting, asio::dynamic_buffer(rest), ec);
  EXPECT_EQ(rest, "");
}

TEST(TestPeerTest, ListensOnAChosenPath) {
  // Lends only its temporary directory. It must outlive the inner peer, since that directory goes
  // when this one is destroyed.
  TestPeer place;
  const std::string path = place.directory() + "/chosen.sock";
  {
    TestPeer peer(path);
    EXPECT_EQ(peer.socket_path(), path);
    // A peer given a path makes no directory of its own.
    EXPECT_EQ(peer.directory(), "");
    peer.push(Reply::http(200, "here"));
    EXPECT_EQ(body_of(talk(peer, post("{}"))), "here");
  }
  struct stat info;
  // The socket file is removed with the peer even where the caller chose the path.
  EXPECT_NE(::stat(path.c_str(), &info), 0);
}

TEST(TestPeerTest, PathInUseFailsWithoutTouchingTheOtherPeer) {
  TestPeer first;
  // The failed constructor must leave the existing socket file alone: if it removed it, the client
  // below could no longer reach the first peer.
  EXPECT_THROW(TestPeer second(first.socket_path()), boost::system::system_error);
  first.push(Reply::http(200, "still here"));
  EXPECT_EQ(body_of(talk(first, post("{}"))), "still here");
}

}  // namespace
