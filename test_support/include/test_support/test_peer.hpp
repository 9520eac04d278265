#pragma once
// A scriptable JSON-RPC peer on a temporary Unix socket, for tests. It runs its own event loop
// on a background thread, records every request and answers from a script.
//
//   test_support::TestPeer peer;
//   peer.push(test_support::Reply::result(R"({"status":"ok"})"));
//   ... run the client against peer.socket_path() ...
//   EXPECT_EQ(peer.requests().at(0).body, R"({"jsonrpc":"2.0",...})");
//
// Answer selection for each request: a sequence registered with on_method for the request's
// method (each reply used once, the last one repeated), else the next pushed reply, else an
// HTTP 500 saying that the script ran out. A connection that closes without sending a request
// (the probe of a client constructor) uses up nothing.

#include <boost/json/value.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

struct Reply {
  enum class Framing { ContentLength, Chunked, CloseDelimited };
  enum class Kind {
    Http,          // status + body with the given framing
    Raw,           // these bytes, then close
    Close,         // close without answering
    CloseMidBody,  // head promising `declared_length` bytes, then `body` (shorter), then close
    Stream,        // `body` (raw bytes), then `piece` over and over, as fast as the client
                   // reads, until `stream_length` bytes of pieces were sent or the client went
  };

  Kind kind = Kind::Http;
  int status = 200;
  std::string reason;  // empty: a standard reason phrase
  std::string body;
  Framing framing = Framing::ContentLength;
  std::size_t declared_length = 0;
  std::string piece;                   // Stream
  std::size_t stream_length = 0;       // Stream
  std::chrono::milliseconds delay{0};  // before answering
  std::chrono::milliseconds hold{0};   // after answering, before closing (a stalled answer)
  // Set by result() and error(): `body` ends with "\"id\":", and the request's id and the
  // closing brace are appended when answering.
  bool append_request_id = false;

  // 200 with {"jsonrpc":"2.0","result":<result_json>,"id":<request id>}.
  static Reply result(const std::string& result_json);
  // 200 with {"jsonrpc":"2.0","error":{"code":..,"message":..[,"data":..]},"id":<request id>}.
  static Reply error(std::int64_t code, const std::string& message,
                     const std::string& data_json = "");
  // Any status and body, with Content-Length framing unless `framing` says otherwise.
  static Reply http(int status, std::string body, Framing framing = Framing::ContentLength);
  static Reply raw(std::string bytes);
  static Reply close();
  static Reply close_mid_body(std::string partial_body, std::size_t declared_length);
  // `start` (a head, perhaps the beginning of a body), then `length` bytes made of `piece`
  // repeated (the last one cut short), then hold, then close.
  static Reply stream(std::string start, std::string piece, std::size_t length);

  Reply& with_delay(std::chrono::milliseconds d) {
    delay = d;
    return *this;
  }
  Reply& with_hold(std::chrono::milliseconds h) {
    hold = h;
    return *this;
  }
};

struct Request {
  std::string raw;   // every byte received: head and body
  std::string head;  // request line and headers, up to and including the empty line
  std::string body;
  std::string method;          // "method" of the JSON body, empty if none
  boost::json::value json;     // the parsed body (null if it did not parse)
  std::size_t connection = 0;  // number of the connection it came on, counting from 1
};

class TestPeer {
 public:
  // Creates a fresh temporary directory and listens on "<dir>/peer.sock".
  TestPeer();
  // A peer on a socket path chosen by the caller (the directory must exist).
  explicit TestPeer(std::string socket_path);
  ~TestPeer();
  TestPeer(const TestPeer&) = delete;
  TestPeer& operator=(const TestPeer&) = delete;

  const std::string& socket_path() const;
  // The temporary directory (empty when the caller chose the path).
  const std::string& directory() const;

  void push(Reply reply);
  void on_method(const std::string& method, std::vector<Reply> replies);

  // Requests received so far, in order of arrival.
  std::vector<Request> requests() const;
  // Methods of the requests received so far.
  std::vector<std::string> methods() const;
  // Connections accepted so far (probes included).
  std::size_t connections() const;

  // Stops listening and removes the socket file, so that later connections fail (ENOENT).
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
