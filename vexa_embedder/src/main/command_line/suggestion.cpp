/*
 * Ranks known names by how closely they resemble a mistyped one. Both texts are decoded into
 * Unicode scalar values first, so a multi-byte character counts as one position. Jaro scores are
 * computed on those sequences, and the ranking keeps candidates above a fixed threshold in
 * ascending order.
 */
#include "suggestion.hpp"

#include <openrpc/json/utf8.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace vexa_cli {

namespace {

// Arguments are checked for UTF-8 before they get here; a stray byte counts as one value.
std::vector<char32_t> scalar_values(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const openrpc::json::Utf8Step step = openrpc::json::decode_utf8(text, i);
    if (step.valid) {
      out.push_back(step.value);
      i += step.length;
    } else {
      out.push_back(static_cast<unsigned char>(text[i]));
      ++i;
    }
  }
  return out;
}

}  // namespace

double jaro_similarity(std::string_view a_text, std::string_view b_text) {
  const std::vector<char32_t> a = scalar_values(a_text);
  const std::vector<char32_t> b = scalar_values(b_text);
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // Equal values match only within this distance: two texts of length 5 give 5 / 2 - 1 = 1. The
  // check on the next line keeps a length of 1 from wrapping below zero.
  std::size_t range = std::max(a.size(), b.size()) / 2;
  range = range > 0 ? range - 1 : 0;

  std::vector<bool> a_matched(a.size()), b_matched(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t low = i > range ? i - range : 0;
    const std::size_t high = std::min(b.size(), i + range + 1);
    for (std::size_t j = low; j < high; ++j) {
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;

  // Matched values are compared in order, and every two mismatches make one transposition. For
  // "strat" and "start" all 5 match, r/a and a/r differ, so 2 / 2 = 1 and the score is (1 + 1 +
  // 4/5) / 3, about 0.93.
  std::size_t transpositions = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++transpositions;
    ++j;
  }
  transpositions /= 2;
  const double m = static_cast<double>(matches);
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          static_cast<double>(matches - transpositions) / m) /
         3.0;
}

// The returned views point into the candidates' own text, which must outlive the result.
std::vector<std::string_view> similar_names(std::string_view typed,
                                            std::span<const std::string_view> candidates) {
  std::vector<std::pair<double, std::string_view>> scored;
  for (std::string_view candidate : candidates) {
    const double score = jaro_similarity(typed, candidate);
    if (score > 0.7) scored.emplace_back(score, candidate);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<std::string_view> names;
  names.reserve(scored.size());
  for (const auto& [score, name] : scored) names.push_back(name);
  return names;
}

}  // namespace vexa_cli
