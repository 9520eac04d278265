// The benchmark's peer: on a Unix socket, answers every request with status 200 and the bytes
// of one file, then closes the connection. The file is read once at start and the whole answer
// is held in memory, so that a request costs only the writing of its bytes.
//
//   canned_server SOCKET FILE [SCENARIO]
//
// With SCENARIO (a name of requests.h), every request is compared with the scenario's, and one
// that differs is written to stderr: the floor client then sends other bytes than the client
// being timed. A connection that closes without a request (a client checking that something
// listens) is closed at once, as a service does. Runs until it is killed.
#define _GNU_SOURCE
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "requests.h"

static int write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n <= 0) return 0;
    data += n;
    size -= (size_t)n;
  }
  return 1;
}

// Reads one request (its head and as much body as its Content-Length announces) into `in`;
// its length, or 0 when the connection ends before a whole request.
static size_t read_request(int fd, char* in, size_t room) {
  size_t got = 0, need = 0;
  while (need == 0 || got < need) {
    if (got == room - 1) return 0;
    ssize_t n = read(fd, in + got, room - 1 - got);
    if (n <= 0) return 0;
    got += (size_t)n;
    in[got] = '\0';
    char* end = need == 0 ? strstr(in, "\r\n\r\n") : NULL;
    if (end == NULL) continue;
    size_t length = 0;
    // Each header begins after a line end, the head's first line being the request line.
    for (char* at = strstr(in, "\r\n"); at != NULL && at < end; at = strstr(at + 2, "\r\n"))
      if (strncasecmp(at + 2, "content-length:", 15) == 0) length = strtoull(at + 17, NULL, 10);
    need = (size_t)(end + 4 - in) + length;
  }
  return got;
}

static char* read_file(const char* path, size_t* size) {
  FILE* f = fopen(path, "rb");
  struct stat st;
  if (f == NULL || fstat(fileno(f), &st) != 0) return NULL;
  char* data = malloc((size_t)st.st_size + 1);
  if (data == NULL || fread(data, 1, (size_t)st.st_size, f) != (size_t)st.st_size) return NULL;
  fclose(f);
  *size = (size_t)st.st_size;
  return data;
}

int main(int argc, char** argv) {
  const char* expected = argc == 4 ? bench_request(argv[3]) : NULL;
  if ((argc != 3 && argc != 4) || (argc == 4 && expected == NULL)) {
    fprintf(stderr, "usage: canned_server SOCKET FILE [SCENARIO]\n");
    return 2;
  }
  size_t size = 0;
  char* body = read_file(argv[2], &size);
  if (body == NULL) {
    perror("canned_server: read answer");
    return 1;
  }
  char head[256];
  int head_size = snprintf(head, sizeof head,
                           "HTTP/1.1 200 OK\r\ncontent-type: application/json\r\n"
                           "content-length: %zu\r\nconnection: close\r\n\r\n",
                           size);
  // A client that goes away early ends its connection, not the server.
  signal(SIGPIPE, SIG_IGN);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un addr = {.sun_family = AF_UNIX};
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", argv[1]);
  unlink(argv[1]);
  if (bind(listener, (struct sockaddr*)&addr, sizeof addr) != 0 || listen(listener, 64) != 0) {
    perror("canned_server");
    return 1;
  }
  static char request[65536];
  for (;;) {
    int fd = accept(listener, NULL, NULL);
    if (fd < 0) continue;
    size_t got = read_request(fd, request, sizeof request);
    if (got == 0) {
      close(fd);
      continue;
    }
    if (expected != NULL && strcmp(request, expected) != 0)
      fprintf(stderr, "canned_server: a request differs from the %s scenario's:\n%s\n", argv[3],
              request);
    if (write_all(fd, head, (size_t)head_size)) write_all(fd, body, size);
    shutdown(fd, SHUT_WR);
    // Waits for the client to close, so that it never sees a reset.
    char sink[4096];
    while (read(fd, sink, sizeof sink) > 0) {
    }
    close(fd);
  }
}
