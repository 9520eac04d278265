// The requests of the benchmark's scenarios, byte for byte as vexa_embedder sends them for the
// command line beside each (captured from the program on a listening socket). The floor client
// sends them, and the canned server compares what vexa_embedder sends with them, so that both
// sides of a pair ask for the same answer.
#ifndef VEXA_BENCH_REQUESTS_H
#define VEXA_BENCH_REQUESTS_H

#include <stddef.h>
#include <string.h>

#define VEXA_BENCH_HEAD(length)                                    \
  "POST /rpc HTTP/1.1\r\ncontent-type: application/json\r\nhost: " \
  "localhost\r\ncontent-length: " length "\r\n\r\n"

// One request, three scenarios: the text report, the JSON of the same answer, and an answer
// whose texts hold escaped surrogate pairs.
#define VEXA_BENCH_SEARCH_200K                                              \
  VEXA_BENCH_HEAD("80")                                                     \
  "{\"jsonrpc\":\"2.0\",\"method\":\"search\",\"params\":{\"query\":\"q\"," \
  "\"top_k\":200000},\"id\":1}"

struct bench_request {
  const char* scenario;
  const char* bytes;
};

static const struct bench_request bench_requests[] = {
    // vexa_embedder -s SOCKET health
    {"health",
     VEXA_BENCH_HEAD("54") "{\"jsonrpc\":\"2.0\",\"method\":\"health\",\"params\":{},\"id\":1}"},
    // vexa_embedder -s SOCKET search q -k 200000
    {"search-200k", VEXA_BENCH_SEARCH_200K},
    // VEXA_OUTPUT=json vexa_embedder -s SOCKET search q -k 200000
    {"search-200k-json", VEXA_BENCH_SEARCH_200K},
    // the same, answered with texts that hold escaped surrogate pairs
    {"search-200k-pairs", VEXA_BENCH_SEARCH_200K},
    // vexa_embedder -s SOCKET embed q
    {"embed-1m", VEXA_BENCH_HEAD("66") "{\"jsonrpc\":\"2.0\",\"method\":\"embed\",\"params\":"
                                       "{\"texts\":[\"q\"]},\"id\":1}"},
    // vexa_embedder -s SOCKET search q -k 2000000
    {"search-2m", VEXA_BENCH_HEAD("81") "{\"jsonrpc\":\"2.0\",\"method\":\"search\",\"params\":"
                                        "{\"query\":\"q\",\"top_k\":2000000},\"id\":1}"},
    // vexa_embedder -s SOCKET search q -k 6300000
    {"answer-500mb", VEXA_BENCH_HEAD("81") "{\"jsonrpc\":\"2.0\",\"method\":\"search\",\"params\":"
                                           "{\"query\":\"q\",\"top_k\":6300000},\"id\":1}"},
};

// The request of a scenario, or NULL for a name that has none.
static inline const char* bench_request(const char* scenario) {
  for (size_t i = 0; i < sizeof bench_requests / sizeof bench_requests[0]; ++i)
    if (strcmp(bench_requests[i].scenario, scenario) == 0) return bench_requests[i].bytes;
  return NULL;
}

#endif
