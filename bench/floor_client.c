// The floor of the benchmark: the least that any client of one answer must do, and nothing of
// vexa_embedder's. Like the program, it first connects only to prove that the socket listens
// and closes that connection, then connects again, sends the scenario's request, reads the
// response head, reserves the body's memory from its Content-Length with the same huge-page
// advice as the program's own body buffer, and reads the whole body into it. It prints nothing.
// Linked statically, so that starting it costs next to nothing.
//
//   floor_client SOCKET SCENARIO [REPORT_BYTES]      (SCENARIO: a name of requests.h)
//
// With REPORT_BYTES it is the bound of a client that checks and prints: past the floor, it
// looks at every byte of the body once (for the quotes, backslashes and control characters
// that any check of JSON text must find) and writes REPORT_BYTES bytes to its standard output
// from one reused 64 KiB buffer, as a report of that size costs at least. It checks, parses and
// formats nothing, so no client that shows the answer can cost less. A long report gets the
// same pipe room as the program asks for.
//
// Exits 0 once the whole body is in memory (and the report written), 1 on any failure (with one
// line on stderr), 2 on a usage error.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "requests.h"

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

enum { kHuge = 2 * 1024 * 1024, kPage = 4096 };

static int fail(const char* what) {
  perror(what);
  return 1;
}

static int fail_on_answer(const char* what) {
  fprintf(stderr, "floor_client: %s\n", what);
  return 1;
}

static int connect_to(const char* path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un addr = {.sun_family = AF_UNIX};
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path);
  if (fd < 0 || connect(fd, (struct sockaddr*)&addr, sizeof addr) != 0) return -1;
  return fd;
}

// What the program allocates for a body of `length` bytes: below 2 MiB the length itself;
// above, 32 bytes short of a multiple of 2 MiB, so that glibc maps the block by itself on whole
// huge pages.
static size_t body_block(size_t length) {
  if (length < kHuge) return length;
  return ((length + 32 + kHuge - 1) & ~(size_t)(kHuge - 1)) - 32;
}

// The program's advice on its body buffer: huge pages for the 2 MiB pages that lie within the
// buffer's own 4 KiB pages, and the first of them collapsed at once, as the allocator's header
// has already faulted it in.
static void advise_huge_pages(char* data, size_t size) {
  uintptr_t first = (uintptr_t)data, last = first + size;
  uintptr_t begin = first & ~(uintptr_t)(kHuge - 1);
  if ((first & ~(uintptr_t)(kPage - 1)) != begin)
    begin = (first + kHuge - 1) & ~(uintptr_t)(kHuge - 1);
  uintptr_t end = (last + kHuge - 1) & ~(uintptr_t)(kHuge - 1);
  if (((last + kPage - 1) & ~(uintptr_t)(kPage - 1)) != end) end = last & ~(uintptr_t)(kHuge - 1);
  if (end <= begin) return;
  madvise((void*)begin, end - begin, MADV_HUGEPAGE);
  if (begin < first) madvise((void*)begin, kHuge, MADV_COLLAPSE);
}

// Whether the body holds a quote, a backslash or a control character, from one look at each
// byte: the masks that a check of JSON text starts from, sixteen bytes at a time.
static int has_special_byte(const char* p, size_t size) {
  size_t i = 0;
  int found = 0;
#if defined(__SSE2__)
  __m128i any = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    __m128i w = _mm_loadu_si128((const __m128i*)(p + i));
    any = _mm_or_si128(any, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8('"')),
                                                      _mm_cmpeq_epi8(w, _mm_set1_epi8('\\'))),
                                         _mm_cmplt_epi8(w, _mm_set1_epi8(0x20))));
  }
  found = _mm_movemask_epi8(any) != 0;
#endif
  for (; i < size; ++i) found |= p[i] == '"' || p[i] == '\\' || (signed char)p[i] < 0x20;
  return found;
}

// Writes `size` bytes to the standard output from one reused buffer, into a pipe given the
// room that the program asks for a long report (1 MiB).
static int write_report(size_t size) {
  struct stat st;
  if (size >= 65536 && fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) &&
      fcntl(1, F_GETPIPE_SZ) < 1024 * 1024)
    fcntl(1, F_SETPIPE_SZ, 1024 * 1024);
  static char piece[65536];
  memset(piece, '.', sizeof piece);
  while (size > 0) {
    ssize_t n = write(1, piece, size < sizeof piece ? size : sizeof piece);
    if (n <= 0) return fail("floor_client: write report");
    size -= (size_t)n;
  }
  return 0;
}

int main(int argc, char** argv) {
  const char* request = argc == 3 || argc == 4 ? bench_request(argv[2]) : NULL;
  char* report_end = NULL;
  unsigned long long report = argc == 4 ? strtoull(argv[3], &report_end, 10) : 0;
  if (request == NULL || (argc == 4 && (report_end == argv[3] || *report_end != '\0'))) {
    fprintf(stderr, "usage: floor_client SOCKET SCENARIO [REPORT_BYTES]\n");
    return 2;
  }
  int probe = connect_to(argv[1]);
  if (probe < 0) return fail("floor_client: connect");
  close(probe);
  int fd = connect_to(argv[1]);
  if (fd < 0) return fail("floor_client: connect");
  size_t size = strlen(request);
  if (write(fd, request, size) != (ssize_t)size) return fail("floor_client: write");

  // The head, and whatever part of the body came with it.
  static char head[65536];
  size_t got = 0;
  char* end = NULL;
  while (end == NULL) {
    if (got == sizeof head - 1) return fail_on_answer("head too long");
    ssize_t n = read(fd, head + got, sizeof head - 1 - got);
    if (n <= 0) return n == 0 ? fail_on_answer("no head") : fail("floor_client: read head");
    got += (size_t)n;
    head[got] = '\0';
    end = strstr(head, "\r\n\r\n");
  }
  end += 4;
  size_t length = 0;
  // Each header begins after a line end, the head's first line being the status line.
  for (char* at = strstr(head, "\r\n"); at < end - 2; at = strstr(at + 2, "\r\n"))
    if (strncasecmp(at + 2, "content-length:", 15) == 0) length = strtoull(at + 17, NULL, 10);
  if (length == 0) return fail_on_answer("no content-length");

  // As the program's body string: one byte more for its terminating zero.
  size_t block = body_block(length + 1);
  char* body = malloc(block);
  if (body == NULL) return fail("floor_client: malloc");
  advise_huge_pages(body, block - 1);
  size_t have = (size_t)(head + got - end);
  if (have > length) have = length;
  memcpy(body, end, have);
  while (have < length) {
    ssize_t n = read(fd, body + have, length - have);
    if (n <= 0) return n == 0 ? fail_on_answer("body cut short") : fail("floor_client: read body");
    have += (size_t)n;
  }
  close(fd);
  if (argc == 4) {
    // Every answer holds quotes; one without is no answer of a scenario.
    if (!has_special_byte(body, length)) return fail_on_answer("no string in the answer");
    return write_report((size_t)report);
  }
  return 0;
}
