/*
 * Cuts text into lower-cased words and filters out stopwords. content_words builds on split_words
 * and is_stopword, so the stopword lookup sees words already in the lower case that the table
 * uses.
 */
#include "text_tokens.hpp"

#include <algorithm>
#include <array>

namespace standins {
namespace {

// Sorted, so that lookup is a binary search.
constexpr std::array<std::string_view, 64> kStopwords = {
    "a",      "about", "after", "an",  "and",  "are",  "as",    "at",    "be",    "by",
    "called", "can",   "did",   "do",  "does", "for",  "from",  "had",   "has",   "have",
    "he",     "her",   "his",   "how", "in",   "into", "is",    "it",    "its",   "known",
    "name",   "named", "of",    "on",  "one",  "or",   "she",   "that",  "the",   "their",
    "there",  "these", "this",  "to",  "was",  "were", "what",  "when",  "where", "which",
    "who",    "whom",  "whose", "why", "will", "with", "would", "wrote", "you",   "your",
    "first",  "most",  "many",  "also"};

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so an accented word is not cut in the
// middle; they pass through without case folding.
bool word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

}  // namespace

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (word_byte(c)) {
      current += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch;
    } else if (!current.empty()) {
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      words.push_back(std::move(current));
      current.clear();
    }
  }
  // A word that runs to the end of the text has no separator after it to trigger the push above.
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

bool is_stopword(std::string_view word) {
  // The table's tail is out of order ("first" comes after "your"), and binary search needs sorted
  // input, so a sorted copy is built once, on the first call.
  static const auto sorted = [] {
    auto copy = kStopwords;
    std::sort(copy.begin(), copy.end());
    return copy;
  }();
  return std::binary_search(sorted.begin(), sorted.end(), word);
}

std::vector<std::string> content_words(std::string_view text) {
  std::vector<std::string> words = split_words(text);
  std::vector<std::string> content;
  for (const auto& word : words) {
    if (!is_stopword(word)) content.push_back(word);
  }
  // "Who was he?" consists of stopwords only and yields who, was, he; the result is empty only
  // when the text has no words.
  return content.empty() ? words : content;
}

}  // namespace standins
