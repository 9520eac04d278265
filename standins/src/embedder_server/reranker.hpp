#pragma once
// The second-stage scorer: embedding similarity blended with how many of the query's content
// words the document contains (a word matches exactly or by a shared five-letter stem).

#include "hashed_embedder.hpp"

#include <string_view>

namespace standins {

class Reranker {
 public:
  explicit Reranker(const HashedEmbedder& embedder) : embedder_(embedder) {}

  // In [-0.5, 1]; higher is better.
  double score(std::string_view query, std::string_view text) const;
  double score(std::string_view query, const Vector& query_vector, std::string_view text,
               const Vector& text_vector) const;

 private:
  const HashedEmbedder& embedder_;
};

}  // namespace standins
