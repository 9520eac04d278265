/*
 * Scores a document against a query as the even blend of two signals: the dot product of their
 * embeddings and the share of the query's distinct content words found in the text. The short
 * overload embeds both sides and hands over to the long one, which a caller holding ready vectors
 * can use directly.
 */
#include "reranker.hpp"

#include "text_tokens.hpp"

#include <set>
#include <string>

namespace standins {
namespace {

constexpr std::size_t kStemLength = 5;

// "painted" and "painter" match through "paint"; "cat" and "cats" do not, since both words need at
// least five bytes.
bool same_stem(const std::string& a, const std::string& b) {
  return a.size() >= kStemLength && b.size() >= kStemLength &&
         a.compare(0, kStemLength, b, 0, kStemLength) == 0;
}

double coverage(std::string_view query, std::string_view text) {
  const auto query_words = content_words(query);
  const std::set<std::string> wanted(query_words.begin(), query_words.end());
  if (wanted.empty()) return 0.0;
  // Stopwords stay in the text's words because a query made up only of stopwords keeps them too
  // and must still find them.
  const auto text_words = split_words(text);
  std::size_t matched = 0;
  for (const auto& word : wanted) {
    for (const auto& candidate : text_words) {
      if (candidate == word || same_stem(candidate, word)) {
        ++matched;
        break;
      }
    }
  }
  return static_cast<double>(matched) / static_cast<double>(wanted.size());
}

}  // namespace

double Reranker::score(std::string_view query, std::string_view text) const {
  return score(query, embedder_.embed(query), text, embedder_.embed(text));
}

double Reranker::score(std::string_view query, const Vector& query_vector, std::string_view text,
                       const Vector& text_vector) const {
  // A dot product of 0.6 with 2 of 4 query words found gives 0.3 + 0.25 = 0.55.
  return 0.5 * dot(query_vector, text_vector) + 0.5 * coverage(query, text);
}

}  // namespace standins
