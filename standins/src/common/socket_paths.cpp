/*
 * Derives socket paths and a port from environment variables, then opens listening sockets on
 * them. For a Unix socket the order matters: the directory is made first, a leftover socket file
 * is probed with a real connection and unlinked, and only then is the path bound. SocketFileGuard
 * belongs after that bind, because it remembers the identity of the file it finds when
 * constructed.
 */
#include "socket_paths.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace standins {
namespace {

const char* env(const char* name) {
  return std::getenv(name);
}

// Adds a slash only where one is missing: "/a" and "/a/" both join "b" as "/a/b", and an empty
// left side gives the relative "b".
std::string join(std::string left, std::string_view right) {
  if (!left.empty() && left.back() != '/') left += '/';
  left += right;
  return left;
}

// True when a server accepts connections at `path`.
bool something_listens(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "rpc.sock" gives an empty string, which
// make_directories takes as nothing to do.
std::string parent_of(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string service_socket_dir() {
  if (const char* dir = env("VEXA_SOCKET_DIR")) return dir;
  const char* home = env("HOME");
  return std::string(home ? home : "/root") + "/vexa/var/sockets";
}

std::string proc_socket_path() {
  if (const char* path = env("VEXA_PROC_SOCKET")) return path;
  if (const char* dir = env("VEXA_SOCKET_DIR")) return join(join(dir, "vexa_proc"), "rpc.sock");
  const char* home = env("HOME");
  return join(join(join(home ? home : "/tmp", "vexa/var/sockets"), "vexa_proc"), "rpc.sock");
}

std::uint16_t embedderd_port() {
  constexpr std::uint16_t kDefault = 8092;
  const char* text = env("VEXA_EMBEDDERD_PORT");
  if (!text) return kDefault;
  std::string_view digits(text);
  // std::from_chars takes no leading plus sign, so one is dropped here: "+9000" reads as 9000,
  // "++9000" falls back to the default.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return kDefault;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits that overflow `value`, or a number such as 70000, also give the default; 0 is accepted.
  if (ec != std::errc() || end != digits.data() + digits.size() || value > 65535) return kDefault;
  return static_cast<std::uint16_t>(value);
}

void make_directories(const std::string& dir) {
  if (dir.empty()) return;
  struct stat info {};
  if (::stat(dir.c_str(), &info) == 0) {
    if (!S_ISDIR(info.st_mode)) throw std::runtime_error(dir + " exists and is not a directory");
    return;
  }
  const std::string parent = parent_of(dir);
  // The parent of "/" is "/" itself, so the comparison stops the recursion there.
  if (!parent.empty() && parent != dir) make_directories(parent);
  // EEXIST is fine: another process may have created the directory since the stat, or `dir` ends
  // in a slash and the recursion already made it.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::runtime_error("cannot create " + dir + ": " + std::strerror(errno));
  }
}

boost::asio::local::stream_protocol::acceptor listen_unix(boost::asio::io_context& io,
                                                          const std::string& path) {
  make_directories(parent_of(path));
  struct stat info {};
  // lstat does not follow links, so a symbolic link at `path` is refused, even one that leads to a
  // socket.
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) throw std::runtime_error(path + " exists and is not a socket");
    if (something_listens(path)) {
      throw std::runtime_error("another server is already listening on " + path);
    }
    ::unlink(path.c_str());
  }
  using boost::asio::local::stream_protocol;
  stream_protocol::acceptor acceptor(io);
  acceptor.open();
  acceptor.bind(stream_protocol::endpoint(path));
  acceptor.listen();
  return acceptor;
}

boost::asio::ip::tcp::acceptor listen_tcp_loopback(boost::asio::io_context& io,
                                                   std::uint16_t port) {
  using boost::asio::ip::tcp;
  tcp::acceptor acceptor(io);
  const tcp::endpoint endpoint(boost::asio::ip::address_v4::loopback(), port);
  acceptor.open(endpoint.protocol());
  // Must be set before bind; otherwise connections lingering from an earlier run can make a
  // restart fail with "address in use".
  acceptor.set_option(tcp::acceptor::reuse_address(true));
  acceptor.bind(endpoint);
  acceptor.listen();
  return acceptor;
}

SocketFileGuard::SocketFileGuard(std::string path) : path_(std::move(path)) {
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0) {
    inode_ = info.st_ino;
    device_ = info.st_dev;
  }
}

SocketFileGuard::~SocketFileGuard() {
  struct stat info {};
  // Inode and device together identify the file, so a socket that a newer server bound at the same
  // path is left in place.
  if (::lstat(path_.c_str(), &info) == 0 && info.st_ino == inode_ && info.st_dev == device_ &&
      S_ISSOCK(info.st_mode)) {
    ::unlink(path_.c_str());
  }
}

}  // namespace standins
