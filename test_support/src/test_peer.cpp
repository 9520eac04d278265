/*
 * Runs a scripted HTTP server on a Unix socket, on one background thread, so that a test chooses
 * what a client gets back and can read what it sent. The accept loop starts a coroutine per
 * connection, which reads one request, records it, picks a reply, writes it and closes. Reply's
 * factories only describe an answer; its bytes are built while serving, when the request id is
 * known. Test threads and the loop thread share the script and the records under one mutex.
 * Destruction closes the acceptor, ends the loop and joins the thread before that state goes.
 */
#include <test_support/test_peer.hpp>

#include <openrpc/transport/http_status.hpp>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace test_support {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using Socket = asio::local::stream_protocol::socket;
// Makes co_await yield the error code with the result instead of throwing, so a broken connection
// is handled where it shows.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// A session that fails ends alone; the peer keeps serving.
void ignore_failure(std::exception_ptr) {}

std::string make_temp_dir() {
  std::string pattern = "/tmp/vexa_peer_XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Reads one request. Returns none when the client closes (or breaks) before a whole request
// arrived, which is how a connection probe looks.
asio::awaitable<std::optional<Request>> read_request(Socket& socket) {
  // Beast's default limits are lifted because large requests are expected to pass. The parser may
  // stop after the header or ask for more input, so raw keeps all bytes and parsed marks how many
  // were consumed; the rest is offered again with the next read.
  http::request_parser<http::string_body> parser;
  parser.body_limit(boost::none);
  parser.header_limit(16 * 1024 * 1024);
  std::string raw;
  std::size_t parsed = 0;
  char chunk[64 * 1024];
  while (!parser.is_done()) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk), use_tuple);
    if (ec) co_return std::nullopt;
    raw.append(chunk, n);
    while (!parser.is_done() && parsed < raw.size()) {
      boost::system::error_code put_ec;
      std::size_t used = parser.put(asio::buffer(raw.data() + parsed, raw.size() - parsed), put_ec);
      parsed += used;
      if (put_ec == http::error::need_more) break;
      if (put_ec) co_return std::nullopt;  // not HTTP: dropped
    }
  }
  // Drops bytes that arrived after the end of this request, so raw holds exactly one.
  raw.resize(parsed);

  Request request;
  request.head = raw.substr(0, raw.find("\r\n\r\n") + 4);
  request.raw = std::move(raw);
  request.body = std::move(parser.get().body());
  boost::system::error_code json_ec;
  request.json = boost::json::parse(request.body, json_ec);
  // A body that is not JSON still counts as a request, with a null json and method left unset.
  if (json_ec) request.json = nullptr;
  if (const auto* object = request.json.if_object()) {
    if (const auto* method = object->if_contains("method"); method && method->is_string()) {
      request.method = std::string(method->get_string());
    }
  }
  co_return request;
}

// Gives the id as JSON text, so 7 stays 7 and a string keeps its quotes; a body without an id
// gives null.
std::string request_id_json(const Request& request) {
  if (const auto* object = request.json.if_object()) {
    if (const auto* id = object->if_contains("id")) return boost::json::serialize(*id);
  }
  return "null";
}

std::string status_line(const Reply& reply) {
  std::string reason = reply.reason;
  if (reason.empty()) reason = openrpc::reason_phrase(reply.status).value_or("");
  return "HTTP/1.1 " + std::to_string(reply.status) + " " + reason + "\r\n";
}

std::string hex(std::size_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%zx", n);
  return text;
}

// The bytes of the answer, built in one string; the connection is closed after them in every
// case.
std::string answer_bytes(const Reply& reply, const std::string& request_id) {
  if (reply.kind == Reply::Kind::Raw || reply.kind == Reply::Kind::Stream) return reply.body;
  if (reply.kind == Reply::Kind::Close) return "";
  // Bodies that want the id end in "id": and lack their last brace, so id 7 adds 7} to complete
  // the object.
  std::string id_suffix = reply.append_request_id ? request_id + "}" : "";
  std::size_t body_size = reply.body.size() + id_suffix.size();
  std::string out;
  out.reserve(body_size + body_size / 4096 * 8 + 256);
  out += status_line(reply);
  out += "content-type: application/json\r\n";
  auto append_body = [&] {
    out += reply.body;
    out += id_suffix;
  };
  if (reply.kind == Reply::Kind::CloseMidBody) {
    // The declared length is sent unchecked: 100 declared with a 10-byte body leaves the client 90
    // bytes short when the connection closes.
    out += "content-length: " + std::to_string(reply.declared_length) + "\r\n\r\n";
    append_body();
    return out;
  }
  switch (reply.framing) {
    case Reply::Framing::ContentLength:
      out += "content-length: " + std::to_string(body_size) + "\r\n\r\n";
      append_body();
      break;
    case Reply::Framing::CloseDelimited:
      out += "connection: close\r\n\r\n";
      append_body();
      break;
    case Reply::Framing::Chunked: {
      out += "transfer-encoding: chunked\r\n\r\n";
      std::string body = reply.body + id_suffix;
      // Several chunks even for a short body, so that reassembly is exercised.
      std::size_t size =
          std::min<std::size_t>(64 * 1024, std::max<std::size_t>(1, (body.size() + 2) / 3));
      // A 10-byte body gives size (10 + 2) / 3 = 4 and so chunks of 4, 4 and 2 bytes; long bodies
      // are cut every 65536. An empty body skips the loop and sends only the closing zero chunk.
      for (std::size_t at = 0; at < body.size(); at += size) {
        std::size_t n = std::min(size, body.size() - at);
        out += hex(n) + "\r\n";
        out.append(body, at, n);
        out += "\r\n";
      }
      out += "0\r\n\r\n";
      break;
    }
  }
  return out;
}

}  // namespace

// The text is spliced in as it stands, so it must be valid JSON itself: "[1]" answered to id 7
// gives {"jsonrpc":"2.0","result":[1],"id":7}.
Reply Reply::result(const std::string& result_json) {
  Reply reply;
  reply.body = R"({"jsonrpc":"2.0","result":)" + result_json + R"(,"id":)";
  reply.append_request_id = true;
  return reply;
}

// The message is plain text and gets escaped here, while data_json is spliced in unchanged and
// left out when empty.
Reply Reply::error(std::int64_t code, const std::string& message, const std::string& data_json) {
  Reply reply;
  reply.body = R"({"jsonrpc":"2.0","error":{"code":)" + std::to_string(code) + R"(,"message":)" +
               boost::json::serialize(boost::json::string(message));
  if (!data_json.empty()) reply.body += R"(,"data":)" + data_json;
  reply.body += R"(},"id":)";
  reply.append_request_id = true;
  return reply;
}

Reply Reply::http(int status, std::string body, Framing framing) {
  Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.framing = framing;
  return reply;
}

Reply Reply::raw(std::string bytes) {
  Reply reply;
  reply.kind = Kind::Raw;
  reply.body = std::move(bytes);
  return reply;
}

Reply Reply::close() {
  Reply reply;
  reply.kind = Kind::Close;
  return reply;
}

// Sends start, then repeats piece for exactly length further bytes, without ever holding the whole
// answer in memory. An empty piece is refused because the loop in serve() would then never
// advance.
Reply Reply::stream(std::string start, std::string piece, std::size_t length) {
  if (piece.empty()) throw std::invalid_argument("a stream needs a piece to repeat");
  Reply reply;
  reply.kind = Kind::Stream;
  reply.body = std::move(start);
  reply.piece = std::move(piece);
  reply.stream_length = length;
  return reply;
}

Reply Reply::close_mid_body(std::string partial_body, std::size_t declared_length) {
  Reply reply;
  reply.kind = Kind::CloseMidBody;
  reply.body = std::move(partial_body);
  reply.declared_length = declared_length;
  return reply;
}

struct TestPeer::Impl {
  std::string directory;
  std::string socket_path;

  mutable std::mutex mutex;  // guards the script and the records below
  std::deque<Reply> pushed;
  struct Sequence {
    std::vector<Reply> replies;
    // Counts the answers given and may run past the end of replies; choose() clamps it.
    std::size_t next = 0;
  };
  std::map<std::string, Sequence> sequences;
  std::vector<Request> requests;
  std::size_t connections = 0;
  bool stopped = false;
  bool bound = false;  // the socket file is ours to remove

  // Declared last among what the sessions use, so that pending sessions are destroyed first.
  asio::io_context io;
  // Keeps io.run() from returning when nothing is pending, so that work posted later still runs.
  asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
  asio::local::stream_protocol::acceptor acceptor{io};
  std::thread thread;

  void listen() {
    acceptor.open();
    acceptor.bind(asio::local::stream_protocol::endpoint(socket_path));
    // Set only after bind succeeds: a path that is already taken makes bind throw, and the
    // destructor then leaves that file alone.
    bound = true;
    acceptor.listen(asio::socket_base::max_listen_connections);
    asio::co_spawn(io, accept_loop(), ignore_failure);
    thread = std::thread([this] { io.run(); });
  }

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
      // Closing the acceptor completes the pending accept with an error, so this test must come
      // before the retry below, or the loop would never end.
      if (!acceptor.is_open()) co_return;
      if (ec) continue;
      std::size_t number;
      {
        std::lock_guard lock(mutex);
        number = ++connections;
      }
      // Each session is its own coroutine, so a delayed or held reply does not keep other clients
      // waiting.
      asio::co_spawn(io, serve(std::move(socket), number), ignore_failure);
    }
  }

  // Records the request and picks its answer.
  Reply choose(Request request) {
    std::lock_guard lock(mutex);
    std::optional<Reply> reply;
    // A sequence for the method wins over the pushed queue, which then stays untouched.
    if (auto it = sequences.find(request.method); it != sequences.end()) {
      Sequence& sequence = it->second;
      // The last reply repeats: with two replies, calls one, two and three get indexes 0, 1 and 1.
      // It is copied for that reason, and on_method() refuses an empty list, so size() - 1 cannot
      // wrap.
      reply = sequence.replies.at(std::min(sequence.next, sequence.replies.size() - 1));
      ++sequence.next;
    } else if (!pushed.empty()) {
      reply.emplace(std::move(pushed.front()));
      pushed.pop_front();
    } else {
      reply = Reply::http(500, "test peer: no scripted reply left for \"" + request.method + "\"");
    }
    // Recorded before any answer is written, so a client that has its answer will find its request
    // in requests().
    requests.push_back(std::move(request));
    return std::move(*reply);
  }

  asio::awaitable<void> serve(Socket socket, std::size_t number) {
    std::optional<Request> request = co_await read_request(socket);
    if (!request) co_return;
    request->connection = number;
    // Taken now because the request is moved away on the next line.
    std::string request_id = request_id_json(*request);
    Reply reply = choose(std::move(*request));
    if (reply.delay.count() > 0) {
      asio::steady_timer timer(io, reply.delay);
      co_await timer.async_wait(use_tuple);
    }
    std::string bytes = answer_bytes(reply, request_id);
    // A client that went away makes a write fail; that is its business.
    auto [ec, written] = co_await asio::async_write(socket, asio::buffer(bytes), use_tuple);
    for (std::size_t left = reply.stream_length; !ec && left > 0;) {
      // With a piece of 3 bytes and a length of 7, the writes are 3, 3 and 1 bytes.
      const std::size_t n = std::min(left, reply.piece.size());
      std::tie(ec, written) =
          co_await asio::async_write(socket, asio::buffer(reply.piece.data(), n), use_tuple);
      left -= n;
    }
    // The answer is already out; holding delays only the close, which a close-delimited client
    // needs to see the end of the body.
    if (reply.hold.count() > 0) {
      asio::steady_timer timer(io, reply.hold);
      co_await timer.async_wait(use_tuple);
    }
    boost::system::error_code ignored;
    socket.shutdown(Socket::shutdown_send, ignored);
    socket.close(ignored);
  }

  // Ends accepting once; later calls, including the destructor's, return early. Sessions already
  // accepted carry on until the destructor stops the loop.
  void stop() {
    {
      std::lock_guard lock(mutex);
      if (stopped) return;
      stopped = true;
    }
    auto close_acceptor = [this] {
      boost::system::error_code ignored;
      acceptor.close(ignored);
    };
    // Before the loop runs (a failed constructor) or on the loop itself: close it right here.
    if (!thread.joinable() || io.get_executor().running_in_this_thread()) {
      close_acceptor();
    } else {
      // The acceptor belongs to the loop thread, so it is closed there. Waiting keeps the captured
      // locals alive and the socket file in place until that is done; on the loop thread itself
      // this wait would block the handler it waits for.
      std::promise<void> done;
      asio::post(io, [&] {
        close_acceptor();
        done.set_value();
      });
      done.get_future().wait();
    }
    if (bound) ::unlink(socket_path.c_str());
  }

  ~Impl() {
    // Must come before io.stop(), since it waits for a handler that only a running loop executes.
    stop();
    work.reset();
    io.stop();
    if (thread.joinable()) thread.join();
    // Runs after stop() has unlinked the socket, as rmdir needs an empty directory. The name is
    // set only when this peer made the directory.
    if (!directory.empty()) ::rmdir(directory.c_str());
  }
};

TestPeer::TestPeer() : impl_(std::make_unique<Impl>()) {
  impl_->directory = make_temp_dir();
  impl_->socket_path = impl_->directory + "/peer.sock";
  impl_->listen();
}

// The caller owns the directory, which must already exist; only the socket file is removed at the
// end.
TestPeer::TestPeer(std::string socket_path) : impl_(std::make_unique<Impl>()) {
  impl_->socket_path = std::move(socket_path);
  impl_->listen();
}

TestPeer::~TestPeer() = default;

const std::string& TestPeer::socket_path() const {
  return impl_->socket_path;
}
const std::string& TestPeer::directory() const {
  return impl_->directory;
}

void TestPeer::push(Reply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->pushed.push_back(std::move(reply));
}

void TestPeer::on_method(const std::string& method, std::vector<Reply> replies) {
  if (replies.empty()) throw std::invalid_argument("on_method needs at least one reply");
  std::lock_guard lock(impl_->mutex);
  // Replaces any earlier sequence for the method and starts again from its first reply.
  impl_->sequences[method] = Impl::Sequence{std::move(replies), 0};
}

std::vector<Request> TestPeer::requests() const {
  std::lock_guard lock(impl_->mutex);
  // Returns a copy made under the lock, as the loop thread may be appending.
  return impl_->requests;
}

std::vector<std::string> TestPeer::methods() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> methods;
  for (const Request& request : impl_->requests) methods.push_back(request.method);
  return methods;
}

// Counts accepted connections, including probes that never sent a whole request, so it can exceed
// the number of requests.
std::size_t TestPeer::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

void TestPeer::stop() {
  impl_->stop();
}

}  // namespace test_support
