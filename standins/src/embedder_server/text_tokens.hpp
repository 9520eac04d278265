#pragma once
// Words of a text as the embedder and the reranker see them: ASCII letters and digits lower-cased,
// other ASCII bytes separating words, bytes of multi-byte UTF-8 characters kept inside words.

#include <string>
#include <string_view>
#include <vector>

namespace standins {

std::vector<std::string> split_words(std::string_view text);

bool is_stopword(std::string_view word);

// The words that carry meaning; all words when every one of them is a stopword.
std::vector<std::string> content_words(std::string_view text);

}  // namespace standins
