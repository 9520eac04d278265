#pragma once
// Where the stand-ins listen, found the same way the client looks for them, and the listening
// sockets themselves. The path rules are this folder's own copy of the client's
// (vexa_proc_sdk/src/paths/) on purpose: a peer that shared the client's code would agree with
// it even where both were wrong, and the tests would not see it.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>

#include <sys/types.h>
#include <cstdint>
#include <string>

namespace standins {

// VEXA_SOCKET_DIR, else $HOME/vexa/var/sockets, else /root/vexa/var/sockets.
std::string service_socket_dir();

// VEXA_PROC_SOCKET, else VEXA_SOCKET_DIR/vexa_proc/rpc.sock, else
// $HOME/vexa/var/sockets/vexa_proc/rpc.sock, else /tmp/vexa/var/sockets/vexa_proc/rpc.sock.
std::string proc_socket_path();

// VEXA_EMBEDDERD_PORT when it is a decimal port number (optional "+"), else 8092.
std::uint16_t embedderd_port();

// Creates `dir` and its missing parents (mode 0700 for the ones it creates).
void make_directories(const std::string& dir);

// A listening Unix socket at `path`. Creates the directory, removes a stale socket file left by
// a dead server, and refuses to take over a path where a server still answers or that is not a
// socket. Throws std::runtime_error with the reason.
boost::asio::local::stream_protocol::acceptor listen_unix(boost::asio::io_context& io,
                                                          const std::string& path);

boost::asio::ip::tcp::acceptor listen_tcp_loopback(boost::asio::io_context& io, std::uint16_t port);

// Removes the socket file at exit, unless another server has replaced it since.
class SocketFileGuard {
 public:
  explicit SocketFileGuard(std::string path);
  ~SocketFileGuard();
  SocketFileGuard(const SocketFileGuard&) = delete;
  SocketFileGuard& operator=(const SocketFileGuard&) = delete;

 private:
  std::string path_;
  ino_t inode_ = 0;
  dev_t device_ = 0;
};

}  // namespace standins
