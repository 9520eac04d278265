// The floor of the benchmark: the least a client of the service can do with one answer. Sends
// one request on a Unix socket, reads the whole answer and discards it.
//
//   floor_client SOCKET

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_client SOCKET\n");
    return 2;
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", argv[1]);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("floor_client");
    return 1;
  }
  const char body[] = R"({"jsonrpc":"2.0","method":"search","params":{"query":"q"},"id":1})";
  char request[512];
  int n = std::snprintf(request, sizeof request,
                        "POST /rpc HTTP/1.1\r\ncontent-type: application/json\r\nhost: "
                        "localhost\r\ncontent-length: %zu\r\n\r\n%s",
                        sizeof body - 1, body);
  if (::write(fd, request, static_cast<std::size_t>(n)) != n) return 1;
  static char buffer[1 << 16];
  unsigned long long total = 0;
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    total += static_cast<unsigned long long>(got);
  ::close(fd);
  return total > 0 ? 0 : 1;
}
