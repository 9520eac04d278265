#pragma once
// The long arrays of numbers of large answers (embeddings) checked 64 bytes at a time.

namespace openrpc::json {

// `p` points at a ',' that follows a number inside an array. Returns the position of a ',' at
// or after `p` such that every byte between is part of ",number" items, each number of the
// form -?(0|[1-9][0-9]*)(.[0-9]+)? and shorter than 64 bytes (so below 10^309); `p` itself
// where the next 64 bytes hold anything else (an exponent, white space, the closing bracket)
// or the text has no more than 64 bytes left. Only where the processor has AVX2: elsewhere it
// always returns `p`, and the numbers are read one by one as before.
const char* skip_number_run(const char* p, const char* end);

}  // namespace openrpc::json
