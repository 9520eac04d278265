#pragma once
// A deterministic local embedding: word unigrams, word bigrams and character trigrams, each
// hashed to a pseudo-random direction, summed and L2-normalised. No model files needed, and
// texts that share words or word pieces land close together.

#include <cstddef>
#include <string_view>
#include <vector>

namespace standins {

using Vector = std::vector<double>;

class HashedEmbedder {
 public:
  static constexpr std::size_t kDimensions = 384;
  static constexpr std::string_view kPrecision = "f64";
  static constexpr std::string_view kModel = "hashed-ngrams-384";

  // Unit length, or all zeros for a text without words.
  Vector embed(std::string_view text) const;
};

// The dot product; for unit vectors, their cosine similarity.
double dot(const Vector& a, const Vector& b);

}  // namespace standins
