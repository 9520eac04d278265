#include "hashed_embedder.hpp"

#include "text_tokens.hpp"

#include <cmath>
#include <cstdint>
#include <string>

namespace standins {
namespace {

constexpr double kWordWeight = 1.0;
constexpr double kBigramWeight = 0.7;
constexpr double kTrigramWeight = 0.35;

std::uint64_t feature_hash(std::string_view kind, std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  auto mix = [&h](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  for (const char c : kind) mix(static_cast<unsigned char>(c));
  mix(0);
  for (const char c : text) mix(static_cast<unsigned char>(c));
  // splitmix64 finaliser: spreads FNV's low bits over the whole word.
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return h;
}

// Each feature adds its own pseudo-random direction of +1/-1 components, seeded by its hash:
// a random projection of the feature counts, so every text gets a dense vector and texts with
// shared features stay close.
void add_feature(Vector& v, std::string_view kind, std::string_view text, double weight) {
  std::uint64_t state = feature_hash(kind, text);
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i % 64 == 0) {
      state += 0x9e3779b97f4a7c15ull;  // splitmix64 step
      bits = state;
      bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9ull;
      bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebull;
      bits ^= bits >> 31;
    }
    v[i] += ((bits >> (i % 64)) & 1) ? weight : -weight;
  }
}

}  // namespace

Vector HashedEmbedder::embed(std::string_view text) const {
  Vector v(kDimensions, 0.0);
  const std::vector<std::string> words = content_words(text);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    add_feature(v, "w", word, kWordWeight);
    if (i + 1 < words.size()) add_feature(v, "b", word + ' ' + words[i + 1], kBigramWeight);
    const std::string padded = '<' + word + '>';
    for (std::size_t j = 0; j + 3 <= padded.size(); ++j) {
      add_feature(v, "c", std::string_view(padded).substr(j, 3), kTrigramWeight);
    }
  }
  double norm = 0.0;
  for (const double x : v) norm += x * x;
  norm = std::sqrt(norm);
  if (norm > 0.0) {
    for (double& x : v) x /= norm;
  }
  return v;
}

double dot(const Vector& a, const Vector& b) {
  double sum = 0.0;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) sum += a[i] * b[i];
  return sum;
}

}  // namespace standins
