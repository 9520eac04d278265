// The reading of a response: the parser's body room, and the reader over a socket.

#include "../src/transport/response_parser.hpp"
#include <test_support/run_coroutine.hpp>

#include <gtest/gtest.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/local/connect_pair.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;
using openrpc::ResponseParser;
using openrpc::ResponseReader;

// A JSON text of about `size` bytes.
std::string json_array(std::size_t size) {
  // The loop stops at the first length within three bytes of `size`, and "3]" adds two, so the
  // text ends within one byte of what was asked: 100'000 gives 1 + 3 * 33'332 + 2 = 99'999 bytes.
  // Callers therefore take lengths from body.size(), not from the number they passed.
  std::string text = "[";
  while (text.size() + 3 < size) text += "12,";
  text += "3]";
  return text;
}

std::string with_length(const std::string& body) {
  return "HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A parser that has been put `text`, as far as it takes it: a head that is not all there is
// left for more.
std::unique_ptr<ResponseParser> parser_of(std::string_view text) {
  auto parser = std::make_unique<ResponseParser>();
  parser->body_limit(boost::none);
  while (!text.empty() && !parser->is_done()) {
    error_code ec;
    // put() returns how much it took, which may be the head alone, so the remainder is offered
    // again on the next turn.
    text.remove_prefix(parser->put(asio::buffer(text.data(), text.size()), ec));
    // The head is incomplete; the bytes not taken are dropped, as no caller sends the rest.
    if (ec == http::error::need_more) break;
    EXPECT_FALSE(ec) << ec.message();
  }
  return parser;
}

// Sets the body up as the reader does once the head is in.
void begin_body(ResponseParser& parser) {
  error_code ec;
  // An empty put moves the parser past the finished head without giving it any body bytes.
  parser.put(asio::const_buffer(), ec);
}

TEST(ResponseParserTest, ADeclaredBodyIsReadIntoItsOwnMemory) {
  const std::string body = json_array(100'000);
  const std::string head =
      "HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(body.size()) + "\r\n\r\n";
  // The head arrives with the first bytes of the body, which go through put() as usual.
  const std::string first = head + body.substr(0, 1000);
  auto parser = parser_of(first);
  std::size_t stored = 1000;
  // Doubled below, these ask for 2, 14, 8192, 131072 and 6 bytes, while half of that is filled.
  // One cycle stores 69'643 bytes, bringing the total from 1000 to 70'643. In the second cycle the
  // fourth request finds only 25'252 bytes missing, gets a room of just that size and fills it
  // whole, which ends the loop.
  const std::size_t pieces[] = {1, 7, 4096, 65536, 3};
  for (std::size_t i = 0; !parser->is_done(); ++i) {
    const std::size_t most = pieces[i % std::size(pieces)] * 2;
    error_code ec;
    const asio::mutable_buffer room = parser->body_room(most, ec);
    ASSERT_FALSE(ec) << ec.message();
    // The room never reaches past the declared length, however much is asked for.
    ASSERT_EQ(room.size(), std::min(most, body.size() - stored));
    // Half the room is filled, as a read that brings less than it could.
    const std::size_t n = std::max<std::size_t>(1, std::min(room.size(), most / 2));
    std::memcpy(room.data(), body.data() + stored, n);
    parser->put_room(n, ec);
    ASSERT_FALSE(ec) << ec.message();
    // In place: the room is where the body's next bytes belong.
    EXPECT_EQ(static_cast<char*>(room.data()), parser->body().data() + stored);
    stored += n;
    EXPECT_EQ(parser->body().size(), stored);
  }
  // Compared inside EXPECT_TRUE so that a failure does not print two bodies of 100 kB.
  EXPECT_TRUE(parser->body() == body);
  EXPECT_TRUE(std::move(*parser).checked().sound);
}

TEST(ResponseParserTest, RoomThatNoReadFilledIsNoPartOfTheBody) {
  auto parser = parser_of("HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\n");
  begin_body(*parser);
  error_code ec;
  // A request of 1 MiB is cut to the ten declared bytes.
  const asio::mutable_buffer room = parser->body_room(1 << 20, ec);
  ASSERT_EQ(room.size(), 10u);
  std::memcpy(room.data(), "[1,", 3);
  parser->put_room(3, ec);
  EXPECT_FALSE(ec);
  EXPECT_FALSE(parser->is_done());
  // The size follows the three bytes reported to put_room(), not the ten handed out.
  EXPECT_EQ(parser->body(), "[1,");

  // The rest, partly through the room and partly as a read buffer brings it.
  const asio::mutable_buffer rest = parser->body_room(4, ec);
  // Seven bytes are still missing, so here the request is the smaller of the two and decides the
  // size.
  ASSERT_EQ(rest.size(), 4u);
  std::memcpy(rest.data(), "2,3,", 4);
  parser->put_room(4, ec);
  // put() carries on where put_room() stopped: 3 + 4 + 3 bytes make up the declared ten, the
  // newline included.
  EXPECT_EQ(parser->put(asio::buffer("4]\n", 3), ec), 3u);
  EXPECT_FALSE(ec);
  EXPECT_TRUE(parser->is_done());
  EXPECT_EQ(parser->body(), "[1,2,3,4]\n");
  EXPECT_TRUE(std::move(*parser).checked().sound);
}

TEST(ResponseParserTest, OnlyABodyWithADeclaredLengthThatIsSetUpHasRoom) {
  struct Case {
    const char* name;
    const char* head;
    // Whether begin_body() is called before room is asked for; false keeps the parser in the
    // earlier state that the case is about.
    bool set_up;
  };
  const Case cases[] = {
      {"head not yet in", "HTTP/1.1 200 OK\r\ncontent-length: 10\r\n", false},
      {"body not yet set up", "HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\n", false},
      {"chunked", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n", true},
      {"framed by the close", "HTTP/1.1 200 OK\r\n\r\n", true},
      {"empty", "HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n", true},
      {"no body for 204", "HTTP/1.1 204 No Content\r\ncontent-length: 10\r\n\r\n", true},
      {"complete", "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\n{}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto parser = parser_of(c.head);
    // A message that is already complete, such as the one with the body "{}", has no body left to
    // set up.
    if (c.set_up && !parser->is_done()) begin_body(*parser);
    error_code ec;
    // No room is an ordinary answer and not an error, so ec must stay clear as well.
    EXPECT_EQ(parser->body_room(4096, ec).size(), 0u);
    EXPECT_FALSE(ec);
  }
}

struct Read {
  error_code ec;
  std::string body;
  // Stays false when the reading failed, as only a complete body is checked.
  bool sound = false;
  std::uint64_t received = 0;
};

// One end of a socket pair whose other end (`theirs`) sends `pieces` one after the other, letting
// the reader run between them, and then closes when `close`.
ResponseReader::Socket sending(asio::any_io_executor executor, std::vector<std::string> pieces,
                               bool close, std::shared_ptr<ResponseReader::Socket>& theirs) {
  ResponseReader::Socket ours(executor);
  // Shared by the sending coroutine and the caller, so the socket lives until both have let go of
  // it.
  theirs = std::make_shared<ResponseReader::Socket>(executor);
  asio::local::connect_pair(ours, *theirs);
  asio::co_spawn(
      executor,
      [theirs, pieces, close]() -> asio::awaitable<void> {
        // The buffers point into the captured strings, which co_spawn keeps alive together with
        // the lambda until the coroutine ends.
        for (const std::string& piece : pieces) {
          co_await asio::async_write(*theirs, asio::buffer(piece), asio::use_awaitable);
          co_await asio::post(asio::use_awaitable);
        }
        // The close is what ends a body that has no declared length, and what cuts short an answer
        // that has one.
        if (close) theirs->close();
      },
      asio::detached);
  return ours;
}

// Reads the head and the body of what `pieces` bring, the peer closing after the last.
asio::awaitable<Read> read_pieces(std::vector<std::string> pieces) {
  auto executor = co_await asio::this_coro::executor;
  std::shared_ptr<ResponseReader::Socket> theirs;
  ResponseReader::Socket ours = sending(executor, std::move(pieces), true, theirs);
  ResponseReader reader(ours, [] {});
  ResponseParser parser;
  parser.body_limit(boost::none);
  Read out;
  out.ec = co_await reader.read(parser, true);
  if (!out.ec) {
    // Needed between the two reads: the first ends with the head, and the body has to be set up
    // before the second can ask for room.
    reader.begin_body(parser);
    out.ec = co_await reader.read(parser, false);
  }
  out.received = reader.received();
  // Copied before checked(), which is called on the moved parser and may take the body with it.
  out.body = parser.body();
  if (!out.ec) out.sound = std::move(parser).checked().sound;
  co_return out;
}

std::vector<std::string> split(const std::string& text, std::size_t piece) {
  std::vector<std::string> pieces;
  // An empty text gives no pieces at all, so the peer closes without sending. `piece` must not be
  // 0, or `at` would never advance.
  for (std::size_t at = 0; at < text.size(); at += piece) pieces.push_back(text.substr(at, piece));
  return pieces;
}

std::string chunked(const std::string& body) {
  std::string text = "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n";
  for (std::size_t at = 0; at < body.size(); at += 5000) {
    const std::string chunk = body.substr(at, 5000);
    char size[32];
    // Chunk sizes are written in hexadecimal: 5000 bytes are announced as 1388.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    text += size + chunk + "\r\n";
  }
  return text + "0\r\n\r\n";
}

TEST(ResponseReaderTest, ReadsEveryFramingInAnyPieces) {
  const std::string big = json_array(3'000'000);
  const std::string small = json_array(50'000);
  struct Case {
    const char* name;
    std::string answer;
    std::size_t piece;
    std::string body;
  };
  // The first piece size exceeds the whole answer, whose head is 44 bytes long. The others fall
  // out of step with the head and with the 5000-byte chunks, so that cuts land inside both.
  const Case cases[] = {
      {"declared, all at once", with_length(big), big.size() + 100, big},
      {"declared, head split", with_length(small), 7, small},
      {"declared, in odd pieces", with_length(big), 100'003, big},
      {"chunked", chunked(small), 4093, small},
      {"framed by the close", "HTTP/1.1 200 OK\r\n\r\n" + small, 1001, small},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = test_support::run(read_pieces(split(c.answer, c.piece)));
    EXPECT_FALSE(got.ec) << got.ec.message();
    // Counts what came over the socket, so the head and the chunk framing are included.
    EXPECT_EQ(got.received, c.answer.size());
    EXPECT_TRUE(got.body == c.body) << "sizes " << got.body.size() << " and " << c.body.size();
    EXPECT_TRUE(got.sound);
  }
}

TEST(ResponseReaderTest, AnAnswerCutShortEndsWithItsError) {
  const std::string body = json_array(200'000);
  struct Case {
    const char* name;
    std::string answer;
    error_code ec;
  };
  // A close before the first byte is told apart from one inside a message.
  const Case cases[] = {
      {"nothing sent", "", http::error::end_of_stream},
      {"within the head", "HTTP/1.1 200 OK\r\ncontent-le", http::error::partial_message},
      {"within a declared body", with_length(body).substr(0, 150'000),
       http::error::partial_message},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = test_support::run(read_pieces(split(c.answer, 40'000)));
    EXPECT_EQ(got.ec, c.ec) << got.ec.message();
    EXPECT_EQ(got.received, c.answer.size());
  }
}

struct Stopped {
  std::string thrown;
  bool done = false;
  std::uint64_t received = 0;
  std::size_t stored = 0;  // of the body
};

asio::awaitable<Stopped> read_until_third_read_throws(std::string answer) {
  auto executor = co_await asio::this_coro::executor;
  std::shared_ptr<ResponseReader::Socket> theirs;
  // The peer is left open, so only the callback can end the reading early.
  ResponseReader::Socket ours = sending(executor, {std::move(answer)}, false, theirs);
  int reads = 0;
  ResponseReader reader(ours, [&reads] {
    if (++reads == 3) throw std::runtime_error("limit");
  });
  ResponseParser parser;
  parser.body_limit(boost::none);
  Stopped out;
  try {
    co_await reader.read(parser, true);
    reader.begin_body(parser);
    co_await reader.read(parser, false);
  } catch (const std::runtime_error& e) {
    out.thrown = e.what();
  }
  out.done = parser.is_done();
  out.received = reader.received();
  out.stored = parser.body().size();
  // Nothing else closes this end; a write still waiting for the reader ends here, and its error
  // goes to `detached`.
  theirs->close();
  co_return out;
}

// The exchange's time limit throws from the callback: nothing that the read brought is used.
TEST(ResponseReaderTest, AThrowAfterAReadEndsTheReading) {
  const std::string answer = with_length(json_array(1'000'000));
  const Stopped got = test_support::run(read_until_third_read_throws(answer));
  EXPECT_EQ(got.thrown, "limit");
  EXPECT_FALSE(got.done);
  // What the third read brought is neither counted nor stored.
  const std::size_t head = answer.find("\r\n\r\n") + 4;
  EXPECT_GT(got.stored, 0u);
  // The count and the stored body agree on the bytes of the first two reads; those of the third
  // would show up in one of them.
  EXPECT_EQ(got.received, head + got.stored);
  EXPECT_LT(got.received, answer.size());
}

}  // namespace
