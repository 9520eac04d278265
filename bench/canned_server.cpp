// A peer for the benchmark and for side-by-side runs of two builds: on a Unix socket, answers
// every request with status 200 and the bytes of one file, then closes the connection.
//
//   canned_server SOCKET FILE
//
// The file is read again for each request, so a caller may replace it between calls. A connection
// that closes without a request (a client checking that something listens) is closed at once,
// as a service does: reading the file for it would charge the client for a request it never
// made. Runs until it is killed.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the request head and as much body as its Content-Length announces; false when the
// connection ends before a whole request.
bool read_request(int fd) {
  std::string in;
  char buf[65536];
  std::size_t need = std::string::npos;
  while (need == std::string::npos || in.size() < need) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    in.append(buf, static_cast<std::size_t>(n));
    if (need == std::string::npos) {
      std::size_t end = in.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      std::size_t length = 0;
      std::size_t at = in.find("content-length:");
      if (at == std::string::npos) at = in.find("Content-Length:");
      if (at != std::string::npos && at < end)
        length = std::strtoul(in.c_str() + at + 15, nullptr, 10);
      need = end + 4 + length;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: canned_server SOCKET FILE\n");
    return 2;
  }
  // A client that goes away early ends its connection, not the server.
  std::signal(SIGPIPE, SIG_IGN);
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", argv[1]);
  ::unlink(argv[1]);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 64) != 0) {
    std::perror("canned_server");
    return 1;
  }
  std::string body;
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    if (!read_request(fd)) {
      ::close(fd);
      continue;
    }
    body.clear();
    if (FILE* f = std::fopen(argv[2], "rb")) {
      char buf[1 << 16];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) body.append(buf, n);
      std::fclose(f);
    }
    std::string head = "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\ncontent-length: " +
                       std::to_string(body.size()) + "\r\nconnection: close\r\n\r\n";
    if (write_all(fd, head.data(), head.size())) write_all(fd, body.data(), body.size());
    ::shutdown(fd, SHUT_WR);
    // Waits for the client to close, so that it never sees a reset.
    char sink[4096];
    while (::read(fd, sink, sizeof sink) > 0) {
    }
    ::close(fd);
  }
}
