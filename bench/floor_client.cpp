// The floor of the benchmark: the least a client of the service can do with one answer. Sends
// one request on a Unix socket, reads the whole answer and discards it.
//
//   floor_client SOCKET [--keep]
//
// With --keep it keeps the whole answer in memory until it ends, as a client that reads the
// answer only once it is complete must: the difference between the two is the cost of that
// memory alone.

#include "util/huge_pages.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
  const bool keep = argc == 3 && std::strcmp(argv[2], "--keep") == 0;
  if (argc != 2 && !keep) {
    std::fprintf(stderr, "usage: floor_client SOCKET [--keep]\n");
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
  std::string kept;
  unsigned long long total = 0;
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    total += static_cast<unsigned long long>(got);
    if (keep) {
      // Kept as the client keeps a body: one buffer of the announced length, on huge pages.
      if (kept.empty()) {
        const std::string_view head(buffer, static_cast<std::size_t>(got));
        constexpr std::string_view name = "content-length:";
        const auto at = std::search(head.begin(), head.end(), name.begin(), name.end(),
                                    [](char a, char b) { return std::tolower(a) == b; });
        if (at != head.end()) {
          const std::string digits(at + name.size(), std::find(at, head.end(), '\r'));
          const std::size_t length = std::strtoull(digits.c_str(), nullptr, 10) + 4096;
          kept.reserve(openrpc::huge_page_block(length + 1) - 1);
        }
        openrpc::advise_huge_pages(kept.data(), kept.capacity());
      }
      kept.append(buffer, static_cast<std::size_t>(got));
    }
  }
  ::close(fd);
  return total > 0 ? 0 : 1;
}
